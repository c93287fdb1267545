// Who may open each page of the site, and that no change can be forged. A new page gets a line in `kPages`,
// and each way in which it changes something a line in `kChanges`.
#include <fmt/ranges.h>

#include <fstream>

#include "pages/routes.h"
#include "platform/text.h"
#include "runtime/session_keys.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

enum Class { Anybody, Unit, Publisher, Administrator };
const std::string kAccountOf[] = {"", "一中", "办公室", "admin"};

// A site on which every request below has something to act on.
struct Scene {
  Scene() {
    Client author = site.signIn("办公室");
    author.upload("a.doc", "attached");
    site.publish(author, {.limitDays = 1, .feedbackHours = "5"});
    site.feedBack(1, "一中", "收到");
    site.sql("INSERT INTO yxfw VALUES (1, '127.0.0'); UPDATE config SET 开关 = -1 WHERE ID = 2");
    std::ofstream(site.uploads() / "20080101000000.doc") << "of no document";
    std::ofstream(site.server().folders.data / "TNDRL.RAR") << "archive";
    first = state();
  }

  Client visitor(int accountClass) const {
    Client client = accountClass == Anybody ? site.visitor() : site.signIn(kAccountOf[accountClass]);
    client.get("qs.asp?look_id=1");  // signing for a document needs one to have been opened
    return client;
  }

  std::vector<std::string> state() const {
    auto all = site.contents();
    for (const auto& file : std::filesystem::directory_iterator(site.uploads())) all.push_back(file.path());
    std::ranges::sort(all);
    return all;
  }

  bool hasChanged() const { return state() != first; }

  TestSite site;
  std::vector<std::string> first;
};

// What a visitor from an address that is not listed meets.
enum Gate { Open, Box, Alert };

struct PageAccess {
  const char* target;
  Class least;
  Gate gate = Box;
  const char* signInPage = "admin.asp";
};

const PageAccess kPages[] = {
    {"admin.asp", Anybody, Open},
    {"zxadmin.asp", Anybody, Open},
    {"quit.asp", Anybody, Open},
    {"images/GetCode.asp", Anybody, Open},
    {"config.asp", Administrator},
    {"edit_config.asp", Administrator},
    {"edit_type.asp", Administrator},
    {"load.asp", Publisher},
    {"list_bumeng.asp", Publisher},

    {"insert_user.asp", Administrator},
    {"edit_user.asp?doing=list_all", Administrator},
    {"delete_user.asp", Administrator},
    {"dele_user_doing.asp?del_id=6", Administrator},
    {"edit_massage.asp", Unit},

    {"Editor/Editor.asp", Publisher, Open, "../admin.asp"},
    {"Editor/blankpage.asp", Publisher, Open, "../admin.asp"},
    {"Editor/colorselect.asp", Publisher, Open, "../admin.asp"},
    {"Editor/fontfacesel.asp", Publisher, Open, "../admin.asp"},
    {"Editor/fontsizesel.asp", Publisher, Open, "../admin.asp"},

    {"add.asp", Publisher},
    {"add_to.asp", Publisher},
    {"list.asp", Unit},
    {"in_file.asp", Publisher, Open},
    {"upfile.asp", Publisher},
    {"editfj.asp?ID=1", Publisher},
    {"edit.asp?ID=1", Publisher},
    {"edit_to.asp?ID=1", Publisher},
    {"editlist.asp", Publisher},
    {"dele_gongwen.asp?dele_id=1", Publisher},
    {"zhiding.asp?zhiding_id=1", Administrator},
    {"delete_fujian.asp", Administrator},

    {"index.asp", Anybody},
    {"qtlist.asp", Anybody},
    {"qsing.asp", Anybody},
    {"dy.asp", Anybody, Open},
    {"search.asp", Anybody},
    {"search_list.asp", Unit},
    {"search_to.asp", Anybody},
    {"search_list_to.asp", Unit},
    {"qtdisp.asp?disp_id=1", Anybody},
    {"Print.asp?disp_id=1", Anybody},
    {"upfile/20090305080706.doc", Anybody},
    {"qs.asp?look_id=1", Anybody, Open},
    {"qsto.asp", Anybody},
    {"qtlooker.asp?look_id=1", Anybody},
    {"TNDRL.RAR", Anybody, Open},

    {"fk.asp", Anybody},
    {"fkshlist.asp", Administrator},
    {"fkedit.asp?ID=1", Administrator},
    {"fksh.asp?doing=tg&czid=1", Administrator},
    {"qsnolist.asp", Unit},
    {"zxqsno.asp", Unit, Alert, "zxadmin.asp"},
    {"PLOVA_no.asp?look_id=1", Unit},
    {"zxPLOVA_no.asp?look_id=1", Unit, Alert, "zxadmin.asp"},
    {"zxPLOVA.asp", Unit, Alert, "zxadmin.asp"},
};

TEST(Access, IsStatedForEveryRoute) {
  for (const Route& route : routes()) {
    const auto isFor = [&](const PageAccess& page) {
      return findRoute(split(page.target, "?")[0]) == &route;
    };
    EXPECT_TRUE(std::ranges::any_of(kPages, isFor)) << route.path;
  }
}

std::string outcomeOf(const Reply& reply) {
  if (reply.header("Location").ends_with("admin.asp")) return reply.header("Location");
  if (alertOf(reply).find("已被禁止访问") != std::string::npos) return "gate alert";
  if (reply.text.find("禁 止 访 问") != std::string::npos && reply.text.ends_with("</table>")) {
    return "gate box";
  }
  const bool answered = reply.status == 200 || reply.status == 302;
  return answered && !HasErrorLine().Matches(reply) ? "let in" : "failure";
}

std::string expectedOutcome(const PageAccess& page, int accountClass, bool listed) {
  if (!listed && accountClass != Administrator && page.gate != Open) {
    return page.gate == Box ? "gate box" : "gate alert";
  }
  return accountClass >= page.least ? "let in" : page.signInPage;
}

TEST(Access, FollowsTheAccountsClassAndTheAddress) {
  auto scene = std::make_unique<Scene>();
  for (const PageAccess& page : kPages) {
    for (const int accountClass : {Anybody, Unit, Publisher, Administrator}) {
      for (const bool listed : {true, false}) {
        Client client = scene->visitor(accountClass);
        if (!listed) client.address = "127.0.9.1";
        EXPECT_EQ(outcomeOf(client.get(page.target)), expectedOutcome(page, accountClass, listed))
            << page.target << " for class " << accountClass << " from " << client.address;
        if (scene->hasChanged()) scene = std::make_unique<Scene>();
      }
    }
  }
}

struct Change {
  Reply sendFrom(Client client) const {
    if (target == "upfile.asp") return client.upload("b.doc", "more");
    return form.empty() ? client.get(target) : client.post(target, form);
  }

  std::string target;
  Class least;
  Form form;  // none for a link
};

const Change kChanges[] = {
    {"config.asp?qj=yes&yzm=False&fw=False&qs=False&fk=False", Administrator},
    {"config.asp?fwip=yes", Administrator, {{"ayxip", "10"}, {"byxip", "0"}, {"cyxip", "0"}}},
    {"config.asp?fwip=no&del_id=1", Administrator},
    {"edit_config.asp", Administrator, {{"bumeng", "新"}}},
    {"edit_config.asp?del=yes&del_id=1", Administrator},
    {"edit_type.asp", Administrator, {{"leixing", "新"}}},
    {"edit_type.asp?del=yes&del_id=1", Administrator},
    {"insert_user.asp?doing=add",
     Administrator,
     {{"user", "a"}, {"user_name", "a"}, {"pass1", "a"}, {"pass2", "a"}, {"no", "1"}, {"user_class", "3"}}},
    {"edit_user.asp?doing=editing&edit_user=admin", Administrator, {{"user_class", "1"}, {"edit_no", "1"}}},
    {"edit_user.asp?doing=change_pass&edit_user=admin", Administrator, {{"user_pass", "a"}}},
    {"dele_user_doing.asp?del_id=6", Administrator},
    {"edit_massage.asp?doing=change_pass", Unit, {{"old_pass", "secret"}, {"pass1", "a"}, {"pass2", "a"}}},
    {"add_to.asp", Publisher, Draft().form()},
    {"upfile.asp", Publisher},
    {"editfj.asp?ID=1", Publisher},
    {"edit_to.asp?ID=1", Publisher, with(Draft().form(), {{"bt", "新"}, {"nr", "新"}})},
    {"dele_gongwen.asp?dele_id=1", Publisher},
    {"zhiding.asp?zhiding_id=1&doing=yes", Administrator},
    {"delete_fujian.asp?doing=delfj", Administrator},
    {"fkedit.asp?doing=plxg&ID=1&nr=a", Administrator},
    {"fksh.asp?doing=tg&czid=1", Administrator},
    {"fksh.asp?doing=pb&czid=1", Administrator},
    {"PLOVA_no.asp?look_id=1", Unit},
    {"zxPLOVA_no.asp?look_id=1", Unit},
};

// What a refusal names as what the request lacked, each by a phrase that only its own text holds.
enum Lack { OtherOrigin, HiddenOrigin, NoPageNamed, WhatUsersWrote, NotAskedAsPage, NoConfirmation };
constexpr const char* kPhraseOf[] = {
    "而不是本系统", "“null”", "哪个页面", "显示用户所写内容", "Accept 中没有 text/html", "确认 Cookie"};

struct Forgery {
  Client client;
  Lack lack;
  std::string shown;  // what else the refusal shows, if anything
};

// The signed-in visitor's browser, as it sends requests that somebody else has caused, or that a referrer
// policy stricter than the browser's default has cut short. Over plain HTTP it names no site in
// Sec-Fetch-Site, and it comes to "http://127.0.0.1:PORT/" under that name. Unless a case says otherwise, it
// names the site's sign-in page as its referrer, so that each case meets its own rule.
std::map<std::string, Forgery> forgeriesOf(const Client& honest, const std::string& site) {
  std::map<std::string, Forgery> forged;
  const auto add = [&](const char* cause, Lack lack, std::map<std::string, std::string> headers,
                       std::string shown = "") -> Client& {
    Forgery& forgery = forged.emplace(cause, Forgery{honest, lack, std::move(shown)}).first->second;
    forgery.client.headers = std::move(headers);
    return forgery.client;
  };
  add("another site", NoConfirmation, {}).cookies.erase(VisitorSession::kConfirmationCookie);
  add("a planted cookie", NoConfirmation, {}).cookies[VisitorSession::kConfirmationCookie] = "planted";
  add("a sister domain", OtherOrigin, {{"Sec-Fetch-Site", "same-site"}});
  add("a link opened from outside the browser", NoPageNamed, {{"Sec-Fetch-Site", "none"}});
  add("a script, a style sheet or a media element of a sister origin", NoPageNamed, {}).namesTheSite = false;
  add("a picture", NotAskedAsPage, {{"Accept", "image/avif,image/webp,*/*;q=0.8"}});
  add("a style sheet", NotAskedAsPage, {{"Accept", "text/css,*/*;q=0.1"}});
  add("an SVG reference or a style's url(), or a script, over plain HTTP", NotAskedAsPage,
      {{"Accept", "*/*"}});
  add("a font or a script that names what it accepts in no way at all", NotAskedAsPage, {{"Accept", ""}});
  add("a frame", NotAskedAsPage, {{"Sec-Fetch-Dest", "iframe"}});
  add("an SVG reference, over HTTPS", NotAskedAsPage,
      {{"Sec-Fetch-Site", "same-origin"},
       {"Sec-Fetch-Dest", "empty"},
       {"Sec-Fetch-Mode", "no-cors"},
       {"Referer", site + "list.asp"}});
  add("a prefetch", NotAskedAsPage, {{"Sec-Purpose", "prefetch"}});
  add("a prerendering that asks for a page", NotAskedAsPage,
      {{"Sec-Purpose", "prefetch;prerender"}, {"Purpose", "prefetch"}});
  add("a prefetch of the browser's own", NotAskedAsPage, {{"X-Moz", "prefetch"}});
  add("a link in the body that the editor shows", WhatUsersWrote,
      {{"Referer", site + "Editor/blankpage.asp"}});
  add("a picture in the body that the editor shows, over HTTPS", WhatUsersWrote,
      {{"Sec-Fetch-Site", "same-origin"},
       {"Sec-Fetch-Dest", "image"},
       {"Referer", site + "Editor/Editor.asp"}});
  add("a link in a document", WhatUsersWrote, {{"Referer", site + "qtdisp.asp?disp_id=1"}});
  add("a link in a document, over HTTPS", WhatUsersWrote,
      {{"Sec-Fetch-Site", "same-origin"}, {"Referer", site + "qtdisp.asp"}});
  add("a link in a document, over HTTPS, with the Referer withheld", NoPageNamed,
      {{"Sec-Fetch-Site", "same-origin"}});
  add("a link in a document, over HTTPS, with the Referer cut to the origin", NoPageNamed,
      {{"Sec-Fetch-Site", "same-origin"}, {"Referer", site}});
  add("a link in a document, with the Referer cut to the origin", NoPageNamed, {{"Referer", site}});
  add("a form in a document, with the Referer cut to the origin", NoPageNamed,
      {{"Origin", site.substr(0, site.size() - 1)}, {"Referer", site}});
  add("a link in an attachment that the browser shows", WhatUsersWrote,
      {{"Referer", site + "upfile/20090305080706.pdf"}});
  add("a link in a printed document", WhatUsersWrote, {{"Referer", site + "Print.asp?disp_id=1"}});
  add("a link in a document under a disguised address", WhatUsersWrote,
      {{"Referer", site + "qtdis%70.asp?disp_id=1"}});
  add("a link in a document that leads out and back", NoPageNamed, {{"Upgrade-Insecure-Requests", "1"}})
      .namesTheSite = false;
  add("another port, without HTTPS", OtherOrigin,
      {{"Upgrade-Insecure-Requests", "1"}, {"Referer", "http://127.0.0.1:81/"}},
      fmt::format("来自 http://127.0.0.1:81，而不是本系统（{}）的页面", site.substr(0, site.size() - 1)));
  add("another port whose page ends in .asp", OtherOrigin,
      {{"Upgrade-Insecure-Requests", "1"},
       {"Origin", "http://127.0.0.1:81"},
       {"Referer", "http://127.0.0.1:81/list.asp"}});
  add("a sister host name, naming only its page", OtherOrigin, {{"Referer", "http://sister.test/list.asp"}},
      "来自 http://sister.test，");
  add("another scheme", OtherOrigin, {{"Origin", "https://" + site.substr(7, site.size() - 8)}});
  add("a page that hides its address", HiddenOrigin, {{"Origin", "null"}, {"Referer", site + "list.asp"}});
  return forged;
}

// The box names what the request lacked and nothing else, says what to do, and its button leads back to the
// form as the user left it.
::testing::Matcher<const Reply&> RefusedFor(Lack lack, const std::string& shown = "") {
  std::vector<::testing::Matcher<const Reply&>> matchers = {
      Shows("操 作 未 执 行"), Shows("您填写的内容还在那里"), Shows(shown),
      HasMarkup(R"x(onclick="window.history.go(-1)")x"), ::testing::Field(&Reply::status, 403)};
  for (const Lack other :
       {OtherOrigin, HiddenOrigin, NoPageNamed, WhatUsersWrote, NotAskedAsPage, NoConfirmation}) {
    matchers.push_back(other == lack ? Shows(kPhraseOf[other]) : Not(Shows(kPhraseOf[other])));
  }
  return ::testing::AllOfArray(matchers);
}

// As a browser sends what the visitor meant, from a page of the site.
Client asFromTheSite(Client client, const std::string& site) {
  client.headers = {{"Upgrade-Insecure-Requests", "1"},
                    {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                    {"Origin", site.substr(0, site.size() - 1)},
                    {"Referer", "HTTP://" + site.substr(7) + "list.asp?page=2"}};
  return client;
}

TEST(Changes, AreMadeOnlyByADeliberateRequestOfSomebodyEntitled) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.target);
    const Scene scene;
    const std::string site = fmt::format("http://127.0.0.1:{}/", scene.site.port());
    const Client honest = scene.visitor(change.least);
    for (const auto& [cause, forgery] : forgeriesOf(honest, site)) {
      EXPECT_THAT(change.sendFrom(forgery.client), RefusedFor(forgery.lack, forgery.shown)) << cause;
    }
    change.sendFrom(scene.visitor(change.least - 1));
    if (change.least != Administrator) {
      Client unlisted = honest;
      unlisted.address = "127.0.9.1";
      change.sendFrom(unlisted);
    }
    EXPECT_FALSE(scene.hasChanged());

    // Both a browser on one of the site's pages and a client such as curl, which names the site in Referer.
    const Reply reply = change.sendFrom(change.least % 2 == 0 ? asFromTheSite(honest, site) : honest);
    EXPECT_TRUE(scene.hasChanged()) << reply;
  }
}

// A clerk who takes longer over a document than the session lasts, or who signed out in another tab, still
// has the form in the browser's history: the answer says so instead of leading them to the sign-in page.
TEST(Forms, SentAfterTheSignInHasEndedSayHowToKeepWhatWasTyped) {
  Scene scene;
  const Change kForms[] = {
      {"add_to.asp", Publisher, Draft().form()},
      {"upfile.asp", Publisher},
      {"edit_massage.asp?doing=change_pass", Unit, {{"old_pass", "secret"}, {"pass1", "a"}, {"pass2", "a"}}},
  };
  const std::function<void(Client&)> kEndings[] = {
      [&](Client&) { scene.site.clock.advance(std::chrono::minutes(121)); },
      [](Client& client) { client.get("quit.asp"); },
  };
  for (const Change& form : kForms) {
    for (const auto& end : kEndings) {
      SCOPED_TRACE(form.target);
      Client clerk = scene.visitor(form.least);
      end(clerk);
      EXPECT_THAT(
          form.sendFrom(clerk),
          AllOf(Shows("登 录 已 结 束"), Shows("您填写的内容还在原来的页面上"),
                HasMarkup(R"(<a href="admin.asp" target="_blank" rel="noopener">重新登录</a>)"),
                HasMarkup(R"x(onclick="window.history.go(-1)")x"), ::testing::Field(&Reply::status, 403)));
      EXPECT_THAT(clerk.get("add.asp"), RedirectsTo("admin.asp"));
      EXPECT_FALSE(scene.hasChanged());
    }
  }
  // A unit's form to a page of publishers has not outlived its sign-in.
  EXPECT_THAT(kForms[0].sendFrom(scene.visitor(Unit)), RedirectsTo("admin.asp"));
  EXPECT_FALSE(scene.hasChanged());
}

// The pairs of addresses of the links that ask first: the link's own, and the one that it goes to once the
// user has answered.
std::vector<std::pair<std::string, std::string>> linksThatAsk(const Reply& page) {
  std::vector<std::pair<std::string, std::string>> links;
  for (const std::string& link : between(page.text, "<a href=\"", ">")) {
    const auto answered = between(link, "data-answered=\"", "\"");
    if (answered.empty()) continue;
    const auto decoded = [](std::string_view address) {
      return fmt::format("{}", fmt::join(split(address, "&amp;"), "&"));
    };
    links.emplace_back(decoded(link.substr(0, link.find('"'))), decoded(answered.at(0)));
  }
  return links;
}

// Opened in a new tab, with the middle button or from the browser's menu, a link does not ask its question.
TEST(Changes, ByALinkThatAsksFirstAreMadeOnlyOnceItsQuestionIsAnswered) {
  const struct {
    const char* page;
    Class who;
  } kPagesThatAsk[] = {{"delete_user.asp", Administrator}, {"edit_config.asp", Administrator},
                       {"edit_type.asp", Administrator},   {"config.asp", Administrator},
                       {"editlist.asp", Administrator},    {"fkedit.asp?ID=1", Administrator},
                       {"edit.asp?ID=1", Publisher}};
  for (const auto& [page, who] : kPagesThatAsk) {
    const auto links = linksThatAsk(Scene().visitor(who).get(page));
    EXPECT_THAT(links, Not(IsEmpty())) << page;
    for (const auto& [unanswered, answered] : links) {
      SCOPED_TRACE(unanswered);
      const Scene scene;
      const Client client = scene.visitor(who);
      EXPECT_THAT(Client(client).get(unanswered),
                  AllOf(Shows("这个链接要先回答提问才会执行"), ::testing::Field(&Reply::status, 403)));
      EXPECT_FALSE(scene.hasChanged());
      Client(client).get(answered);
      EXPECT_TRUE(scene.hasChanged());
    }
  }
}

// Another site's page, or a document, can make the browser fetch any address of the site with the visitor's
// cookies, as often as it likes; choosing the document that a sign-for lands on, for instance.
TEST(StoredValues, AreWrittenOnlyForTheSitesOwnPages) {
  TestSite site;
  site.publish();
  const std::string own = fmt::format("http://127.0.0.1:{}/", site.port());
  const struct {
    const char* target;
    std::string_view key;
  } kStores[] = {{"qtdisp.asp?disp_id=1", key::look_id},
                 {"qs.asp?look_id=1", key::look_id},
                 {"add.asp", key::bumeng_count}};
  const std::map<std::string, std::string> kElsewhere[] = {
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "same-site"}},
      {{"Sec-Fetch-Site", "none"}},
      {{"Referer", "http://127.0.0.1:81/admin.asp"}},
      {{"Referer", "http://www.office.test/admin.asp"}},
      {},  // over plain HTTP under a name, a page elsewhere that sends no Referer
      // What a document, or a page of the site, loads by itself.
      {{"Referer", own + "qtdisp.asp?disp_id=1"}},
      {{"Referer", own + "Editor/blankpage.asp"}, {"Accept", "*/*"}},
      {{"Referer", own + "list.asp"}, {"Accept", "*/*"}},
      {{"Referer", own}},
  };
  for (const auto& [target, key] : kStores) {
    SCOPED_TRACE(target);
    Client publisher = site.signIn("办公室");
    VisitorSession(site.sessions(), publisher.cookies.at(VisitorSession::kIdCookie), "").set(key, "before");
    const auto stored = [&, key = key] {
      return VisitorSession(site.sessions(), publisher.cookies.at(VisitorSession::kIdCookie), "").get(key);
    };
    for (const auto& headers : kElsewhere) {
      SCOPED_TRACE(fmt::format("{}", headers));
      Client known = publisher;
      Client stranger = site.visitor();
      for (Client* visitor : {&known, &stranger}) {
        visitor->headers = headers;
        visitor->namesTheSite = false;
        visitor->get(target);
      }
      EXPECT_EQ(stored(), Session::Value("before"));
      EXPECT_THAT(stranger.cookies, IsEmpty()) << "a session was begun";
    }
    publisher.get(target);
    EXPECT_NE(stored(), Session::Value("before"));
  }
}

// Behind a proxy the browser names the proxy's scheme and host, which only a trusted proxy may vouch for.
TEST(Changes, MayComeThroughTheProxyUnderItsSchemeAndHost) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\nHostNames = office.test\n"});
  Client admin = site.signIn("admin");
  // Over HTTPS the browser sends the cookies that it was given over HTTPS, beside those of plain HTTP.
  Client overHttps = admin;
  overHttps.headers = {
      {"Host", "office.test"}, {"X-Forwarded-Proto", "https"}, {"Origin", "https://office.test"}};
  overHttps.post("admin.asp", {{"user", "admin"}, {"password", TestSite::kPassword}});
  admin.cookies = overHttps.cookies;
  struct Case {
    const char* from;
    std::map<std::string, std::string> headers;
    bool changes;
  };
  const Case kCases[] = {
      {"127.0.0.1",
       {{"Host", "office.test"}, {"X-Forwarded-Proto", "https"}, {"Origin", "https://office.test"}},
       true},
      {"127.0.0.1",
       {{"X-Forwarded-Proto", "https"},
        {"X-Forwarded-Host", "Office.test:443"},
        {"Origin", "https://office.test"}},
       true},
      {"127.0.0.1", {{"Host", "office.test"}, {"Origin", "https://office.test"}}, false},
      {"127.0.0.2",
       {{"Host", "office.test"}, {"X-Forwarded-Proto", "https"}, {"Origin", "https://office.test"}},
       false},
      {"127.0.0.1",
       {{"Host", "office.test"}, {"X-Forwarded-Proto", "https"}, {"Origin", "https://other.test"}},
       false},
      // A front that is not listed hides the scheme, but the browser still says that its page is the site's.
      {"127.0.0.2",
       {{"Host", "office.test"}, {"Sec-Fetch-Site", "same-origin"}, {"Origin", "https://office.test"}},
       true},
      {"127.0.0.2",
       {{"Host", "office.test"}, {"Sec-Fetch-Site", "same-site"}, {"Origin", "https://office.test"}},
       false},
  };
  for (const Case& sent : kCases) {
    const Form form = {{"bumeng", fmt::format("部门{}", &sent - kCases)}};
    Client client = admin;
    client.address = sent.from;
    client.headers = sent.headers;
    client.headers["X-Forwarded-For"] = "192.0.2.7";
    client.headers["Referer"] = sent.headers.at("Origin") + "/edit_config.asp";
    const auto before = site.contents();
    client.post("edit_config.asp", form);
    EXPECT_EQ(site.contents() != before, sent.changes) << sent.from << " " << fmt::format("{}", sent.headers);
  }
}

}  // namespace
}  // namespace vardello::testing
