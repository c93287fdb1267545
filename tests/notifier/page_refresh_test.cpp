/*
 * Feeds pageRefresh() a table of refresh contents, all on the page kPage, and compares the delay
 * and the resolved address as one string.
 */
#include "notifier/page_refresh.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tindrel {
namespace {

// Its port, folder and query show how an address is resolved: a bare name replaces the last part
// and the query, a leading slash the whole path, and a delay alone keeps everything.
const QUrl kPage("http://192.168.1.10:8080/site/zxqsno.asp?page=2");

struct Case {
  const char* content;
  // The refresh as "seconds address", or nothing where browsers ignore the content.
  std::optional<std::string> refresh;
};

TEST(PageRefresh, IsReadAsBrowsersReadIt) {
  // A fraction is dropped, so 2.5 gives 2. In "3;urn.asp" the letters only begin like "url", so
  // they belong to the address.
  const Case cases[] = {
      {"300", "300 http://192.168.1.10:8080/site/zxqsno.asp?page=2"},
      {"5;url=zxPLOVA.asp", "5 http://192.168.1.10:8080/site/zxPLOVA.asp"},
      {"5; URL='a.asp'", "5 http://192.168.1.10:8080/site/a.asp"},
      {" 0 , Url = \"/b.asp?x=1\" and more", "0 http://192.168.1.10:8080/b.asp?x=1"},
      {"2.5 c.asp", "2 http://192.168.1.10:8080/site/c.asp"},
      {"3;urn.asp", "3 http://192.168.1.10:8080/site/urn.asp"},
      {"1;http://other.example/", "1 http://other.example/"},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"-5", std::nullopt},
      {"5x", std::nullopt},
      {"99999999999999999999", std::nullopt},
      // A refresh must neither run a script nor open a file.
      {"1;url=javascript:alert(1)", std::nullopt},
      {"1;url=file:///etc/passwd", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto refresh = pageRefresh(c.content, kPage);
    std::optional<std::string> got;
    if (refresh) {
      got = std::to_string(refresh->delay.count()) + " " + refresh->address.toString().toStdString();
    }
    EXPECT_EQ(got, c.refresh) << "content: " << c.content;
  }
}

}  // namespace
}  // namespace tindrel
