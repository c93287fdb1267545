// The small box in which somebody gives a name and a password: to sign in, or to sign for a document.
#pragma once

#include <vector>

#include "runtime/controls.h"

namespace vardello {

struct CredentialsBox {
  Url action;
  Html heading;
  std::vector<Html> rows;  // each a label and its field
  Html submit;
  Html secondButton;
  bool compact = false;  // at the top left of the notifier's window, not in the middle of a page
};

// The form `form1`, tested by the script function `form_check` before it is sent.
Html credentialsForm(const CredentialsBox& box);

// The most characters that the sign-in forms take in a name or a password.
constexpr std::size_t kLongestSignInText = 20;

// A name or password field of the size that these forms use.
Html credentialField(std::string_view name, std::string_view type = "text", const Html& attributes = {});

}  // namespace vardello
