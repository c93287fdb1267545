#pragma once

#include "runtime/page.h"

namespace vardello {

// Where a page is shown. Several pages exist twice, for the browser and for the notifier's small window.
struct Window {
  bool compact;
  void (Page::*connect)();
  std::string_view signInPage;
  std::string_view homePage;     // after signing in
  std::string_view waitingList;  // the documents that the unit has still to sign for
};

constexpr Window kBrowserWindow{false, &Page::conn, "admin.asp", "list.asp", "qsnolist.asp"};
constexpr Window kNotifierWindow{true, &Page::connon, "zxadmin.asp", "zxPLOVA.asp", "zxqsno.asp"};

// Begins the body of a page in the notifier's window, which has no header to load the site's script.
inline const Html kCompactBody =
    R"(<body topmargin="0" leftmargin="0" rightmargin="0" bottommargin="0" marginwidth="0" marginheight="0">
<script src="images/kwdn.js"></script>)";

// Opens the box that fills the notifier's window, 270 pixels of its 273, in which a long name or address
// breaks rather than widening it.
inline const Html kCompactBox =
    R"(<table width="270" height="221" border="1" bordercolor="#ffffff" bgcolor="#A0E4FE" class="unnamed14" style="border-collapse:collapse;line-height:14px;overflow-wrap:anywhere">)";

}  // namespace vardello
