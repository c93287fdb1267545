// quit.asp: ends the session, and with it every sign-in level.
#include "pages/handlers.h"
#include "runtime/replies.h"

namespace vardello {

// The session decides whether the request may end it (`GuardedSession::abandon`). A sign-in that it leaves
// alive is said so, since a script that signs out, or a user who followed a link in a document, would take
// the way to the home page for a sign-out.
void SignOut::body() {
  session.abandon();
  if (holds(Level::SignedIn)) refuseSignOut();
  redirect(*this, Url("index.asp"));
}

}  // namespace vardello
