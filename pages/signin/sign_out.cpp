// quit.asp: ends the session, and with it every sign-in level.
#include "pages/handlers.h"
#include "runtime/replies.h"

namespace vardello {

void SignOut::body() {
  if (isDeliberate() || !holds(Level::SignedIn)) session.abandon();
  redirect(*this, Url("index.asp"));
}

}  // namespace vardello
