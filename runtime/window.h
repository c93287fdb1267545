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

inline const Html kMarginlessBody =
    R"(<body topmargin="0" leftmargin="0" rightmargin="0" bottommargin="0" marginwidth="0" marginheight="0">)";

}  // namespace vardello
