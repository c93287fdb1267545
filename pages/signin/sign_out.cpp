// quit.asp: ends the session, and with it every sign-in level.
#include "pages/handlers.h"
#include "runtime/replies.h"

namespace vardello {

// Whatever sent it: a browser that withholds the Referer must not leave a shared computer signed in, and a
// sign-out that another site forged costs no more than signing in again.
void SignOut::body() {
  session.abandon();
  redirect(*this, Url("index.asp"));
}

}  // namespace vardello
