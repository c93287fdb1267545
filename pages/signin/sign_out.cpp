// quit.asp: ends the session, and with it every sign-in level.
#include "pages/handlers.h"
#include "runtime/replies.h"

namespace vardello {

// The session decides whether the request may end it (`GuardedSession::abandon`).
void SignOut::body() {
  session.abandon();
  redirect(*this, Url("index.asp"));
}

}  // namespace vardello
