// The small box in which somebody gives a name and a password: to sign in, or to sign for a document.
#pragma once

#include <vector>

#include "runtime/controls.h"
#include "runtime/page.h"

namespace vardello {

struct CredentialsBox {
  Url action;
  Html heading;
  std::vector<Html> rows;  // each a label and its field
  Html submit;
  Html secondButton;
};

// The box in the form `form1`, which the script function `form_check` tests before it is sent: at the top
// left of the notifier's window, without a frame.
Html credentialsForm(const CredentialsBox& box);

// Writes the frame, and the box in the middle of the page. The same form encloses the header. The page's head
// is written already.
void showCredentialsPage(Page& page, const CredentialsBox& box);

// The most characters that the sign-in forms take in a name or a password.
constexpr std::size_t kLongestSignInText = 20;

// A name or password field of the size that these forms use.
Html credentialField(std::string_view name, std::string_view type = "text", const Html& attributes = {});

}  // namespace vardello
