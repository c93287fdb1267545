// The names under which the site answers.
#include <fmt/format.h>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

TEST(HostNames, AreAnsweredBesideAddressesAndLocalhostAndNoOtherName) {
  const TestSite site(
      {.settings = "HostNames = Office.test, docs.example.org\nProxyAddresses = 127.0.0.2\n"});
  const std::string port = std::to_string(site.port());
  struct Case {
    const char* from;
    std::map<std::string, std::string> headers;
    bool answered;
  };
  // A name must match as a whole: a longer name that begins or ends with a served one is refused,
  // while a port, a final dot and the case of letters make no difference.
  const Case kCases[] = {
      {"127.0.0.1", {{"Host", "office.test"}}, true},
      {"127.0.0.1", {{"Host", "OFFICE.test:" + port}}, true},
      {"127.0.0.1", {{"Host", "office.test."}}, true},
      {"127.0.0.1", {{"Host", "docs.example.org"}}, true},
      {"127.0.0.1", {{"Host", "127.0.0.1:" + port}}, true},
      {"127.0.0.1", {{"Host", "localhost:" + port}}, true},
      {"127.0.0.1", {{"Host", "[::1]:" + port}}, true},
      {"127.0.0.1", {{"Host", "attacker.test"}}, false},
      {"127.0.0.1", {{"Host", "www.office.test"}}, false},
      {"127.0.0.1", {{"Host", "office.test.attacker.test"}}, false},
      {"127.0.0.1", {{"Host", "127.0.0.1.attacker.test"}}, false},
      {"127.0.0.1", {{"Host", "sub.localhost"}}, false},
      // Behind a trusted proxy the name is the one that the browser asked the proxy for.
      {"127.0.0.2", {{"Host", "127.0.0.1"}, {"X-Forwarded-Host", "office.test"}}, true},
      {"127.0.0.2", {{"Host", "office.test"}, {"X-Forwarded-Host", "attacker.test"}}, false},
      {"127.0.0.1", {{"Host", "attacker.test"}, {"X-Forwarded-Host", "office.test"}}, false},
  };
  for (const Case& sent : kCases) {
    // A page and a static file must give the same answer.
    for (const char* target : {"index.asp", "images/top.jpg"}) {
      Client client = site.visitor(sent.from);
      client.headers = sent.headers;
      const Reply reply = client.get(target);
      // The map is sorted by header name, so its first entry is Host even where X-Forwarded-Host
      // is sent too.
      SCOPED_TRACE(fmt::format("{} from {} as {}", target, sent.from, sent.headers.begin()->second));
      if (sent.answered) {
        EXPECT_EQ(reply.status, 200);
      } else {
        // 421 is HTTP's status for a request sent to a server that does not answer for its host.
        EXPECT_EQ(reply.status, 421);
        EXPECT_THAT(reply, Shows("vardello.ini 的 HostNames 设置"));
      }
    }
  }
}

TEST(HostNames, AreNamedInTheirRefusalUnlessTheyHoldMarkup) {
  const TestSite site;
  // The name is shown in lower case and without its port; one that holds markup is left out of the
  // sentence altogether.
  const struct {
    std::string host;
    std::string shown;
  } kCases[] = {
      {"Unit.Example.test:8080", "本站点不以 [ unit.example.test ] 这个名称提供服务。"},
      {"x<img src=x onerror=alert(1)>.test", "本站点不以这个名称提供服务。"},
  };
  for (const auto& [host, shown] : kCases) {
    Client client = site.visitor();
    client.headers = {{"Host", host}};
    const Reply reply = client.get("zxPLOVA.asp");
    EXPECT_EQ(reply.status, 421) << host;
    // The missing tag is checked as well as the sentence, in case the name appeared elsewhere on
    // the page.
    EXPECT_THAT(reply, AllOf(Shows(shown), Not(HasMarkup("<img")))) << host;
  }
}

}  // namespace
}  // namespace vardello::testing
