#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace tindrel {

// What a page's `<meta http-equiv="refresh" content="...">` asks for: after `delay`, load `address`.
struct PageRefresh {
  std::chrono::seconds delay;
  QUrl address;
};

// Reads `content` as browsers read it ("300", "5;url=next.asp", "5; URL='next.asp'"), with `page` the address
// of the page that holds it: a refresh without an address loads the page again. Gives nothing for content
// that browsers ignore (empty, no leading number, a negative number) and for an address that is not a web
// page, since a refresh must not run a script or leave the web.
std::optional<PageRefresh> pageRefresh(const QString& content, const QUrl& page);

}  // namespace tindrel
