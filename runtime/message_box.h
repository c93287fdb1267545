// The box that is all of a page: mostly it tells visitors why they are not served.
#pragma once

#include "runtime/page.h"

namespace vardello {

struct MessageBox {
  std::string_view cellClass = "bk1";
  std::string_view mark = "cuo.gif";
  Html reason;
  Html explanation;  // may be empty
  bool centred = false;
  Html buttonAction;
};

inline const Html kCloseWindow = "window.opener=window.name;window.close()";
inline const Html kGoBack = "window.history.go(-1)";

Html messageBox(const MessageBox& box);

// Writes the title, if there is one, and the box between header and footer.
void showBox(Page& page, const Html& title, const MessageBox& box);

// The same, and ends the page.
[[noreturn]] void refuse(Page& page, const Html& title, const MessageBox& box);

}  // namespace vardello
