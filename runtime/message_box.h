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

// A browser closes only a window that a script opened; from any other the visitor is still led away.
inline const Html kCloseWindow =
    "window.opener=window.name;window.close();if(!window.closed)location.replace('about:blank')";
inline const Html kGoBack = "window.history.go(-1)";

Html messageBox(const MessageBox& box);

// Writes the title, if there is one, and the box between header and footer.
void showBox(Page& page, const Html& title, const MessageBox& box);

// The same, and ends the page.
[[noreturn]] void refuse(Page& page, const Html& title, const MessageBox& box);

}  // namespace vardello
