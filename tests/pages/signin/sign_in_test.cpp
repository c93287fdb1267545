#include <fmt/ranges.h>

#include "tests/support/at_once.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

constexpr const char* kWrongPassword = "您输入的用户名或密码错误，请核实后重新登录！";
constexpr const char* kWrongCode = "验证码错误，请重新输入！";

struct SignIn : SiteTest {
  Reply attempt(const std::string& name, const std::string& password = "secret",
                const std::string& code = "") {
    return client.post("admin.asp", {{"user", name}, {"password", password}, {"CheckCode", code}});
  }

  std::string drawCode() {
    picture = client.get("images/GetCode.asp");
    return VisitorSession(site.sessions(), client.cookies[VisitorSession::kIdCookie], "").text("CheckCode");
  }

  Client client = site.visitor();
  Reply picture;
};

TEST_F(SignIn, TakesTheNameInAnyCaseAndWithoutOuterBlanks) {
  EXPECT_THAT(attempt(" ADMIN ", " secret "), RedirectsTo("list.asp"));
  EXPECT_THAT(client.get("edit_massage.asp"),
              Shows("用户名：ADMIN 用户类型：超级管理员 用户单位：系统管理员"));
  EXPECT_THAT(client.get("admin.asp").text,
              ::testing::StartsWith("<script language=javascript>{location.href='list.asp';}</script>\r\n"));
}

TEST_F(SignIn, RefusesAWrongPasswordAndPassesOverWhatIsNoAttempt) {
  EXPECT_THAT(attempt("admin", "Secret"), AllOf(Alerts(kWrongPassword), GoesTo("admin.asp")));
  EXPECT_THAT(attempt("nobody"), Alerts(kWrongPassword));

  site.addAccount("a&b");
  for (const Reply& reply : {attempt(" "), attempt("admin", " "), attempt("a&b"), attempt("admin'--"),
                             client.get("admin.asp?user=admin&password=secret")}) {
    EXPECT_THAT(reply, AllOf(Alerts(""), Shows("用户名： 密 码："), Not(HasMarkup("CheckCode"))));
  }
  EXPECT_THAT(client.cookies, IsEmpty());
}

TEST_F(SignIn, ASecondTimeKeepsNeitherTheLevelsNorTheIdOfTheFirst) {
  attempt("admin");
  Client withOldId = client;
  attempt("一中");
  EXPECT_THAT(client.get("list.asp"), Shows("单位：一中"));
  EXPECT_THAT(client.get("config.asp"), RedirectsTo("admin.asp"));
  EXPECT_THAT(client.get("add.asp"), RedirectsTo("admin.asp"));
  EXPECT_THAT(withOldId.get("list.asp"), RedirectsTo("admin.asp"));

  site.addAccount("无类别", "9");
  EXPECT_THAT(attempt("无类别"), RedirectsTo("list.asp"));
  EXPECT_THAT(client.get("list.asp"), RedirectsTo("admin.asp"));
}

// On a shared computer the next person must not have the account, whether or not the browser sends a Referer;
// a sign-out that another site forged costs no more than signing in again. But what a document loads by
// itself, or links to, signs nobody out, and a script that asks for no page is told that it did not.
TEST_F(SignIn, LastsUntilTheUserSignsOutWhateverTheBrowserSaysOfWhereFromButNotForADocument) {
  const std::string site = fmt::format("http://127.0.0.1:{}/", this->site.port());
  constexpr const char* kSignsOut = "";
  constexpr const char* kNotAskedAsPage = "Accept 中没有 text/html";
  constexpr const char* kWhatUsersWrote = "显示用户所写内容";
  const struct {
    std::map<std::string, std::string> headers;
    bool namesThePage;
    std::string_view kept;  // what the refusal names when the sign-in stays
  } kCases[] = {
      {{}, true, kSignsOut},  // a Referer that names the site's page
      {{}, false, kSignsOut},
      {{{"Sec-Fetch-Site", "same-origin"}}, true, kSignsOut},
      {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "document"}}, false, kSignsOut},
      {{{"Sec-Fetch-Site", "cross-site"}}, true, kSignsOut},
      {{{"Referer", "http://www.office.test/list.asp"}}, true, kSignsOut},
      {{{"Accept", "image/avif,image/webp,*/*"}}, true, kNotAskedAsPage},
      {{{"Accept", "*/*"}, {"Referer", site + "Editor/blankpage.asp"}}, true, kWhatUsersWrote},
      {{{"Accept", "*/*"}}, false, kNotAskedAsPage},
      {{{"Accept", "application/json"}}, true, kNotAskedAsPage},
      {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "image"}}, true, kNotAskedAsPage},
      {{{"Sec-Purpose", "prefetch"}}, true, kNotAskedAsPage},
      {{{"Referer", site + "qtdisp.asp?disp_id=1"}}, true, kWhatUsersWrote},
      {{{"Referer", site + "Print.asp?disp_id=1"}}, true, kWhatUsersWrote},
  };
  for (const auto& [headers, namesThePage, kept] : kCases) {
    SCOPED_TRACE(fmt::format("{} {}", headers, namesThePage));
    attempt("一中");
    Client signingOut = client;
    signingOut.headers = headers;
    signingOut.namesTheSite = namesThePage;
    const Reply reply = signingOut.get("quit.asp");
    if (kept.empty()) {
      EXPECT_THAT(reply, RedirectsTo("index.asp"));
      EXPECT_THAT(client.get("list.asp"), RedirectsTo("admin.asp"));
    } else {
      EXPECT_THAT(reply, AllOf(::testing::Field(&Reply::status, 403), Shows("未 退 出 登 录"),
                               Shows("您仍然登录着"), Shows(std::string(kept))));
      EXPECT_THAT(client.get("list.asp"), Shows("单位：一中"));
    }
  }
  attempt("一中");
  Client fromAnotherSite = client;
  fromAnotherSite.cookies.erase(VisitorSession::kConfirmationCookie);
  fromAnotherSite.get("quit.asp");
  EXPECT_THAT(client.get("list.asp"), RedirectsTo("admin.asp"));
  // Nobody is signed in, and the script is told so.
  fromAnotherSite.headers = {{"Accept", "*/*"}};
  EXPECT_THAT(fromAnotherSite.get("quit.asp"), RedirectsTo("index.asp"));
}

// Another site's form would sign the visitor in to its author's account, to which they would then publish.
TEST_F(SignIn, ComesOnlyFromTheSiteOrFromNoPage) {
  const std::string site = fmt::format("http://127.0.0.1:{}", this->site.port());
  const struct {
    std::map<std::string, std::string> headers;
    std::string named;  // what the refusal says of where the form comes from
  } kElsewhere[] = {
      {{{"Origin", "http://127.0.0.1:81"}},
       fmt::format("来自 http://127.0.0.1:81，而不是本系统（{}）", site)},
      {{{"Referer", "http://www.office.test/admin.asp"}}, "来自 http://www.office.test，"},
      // As a browser set to send no Referer names the origin of a form.
      {{{"Origin", "null"}}, "来源（Origin）写成了“null”"},
      {{{"Sec-Fetch-Site", "cross-site"}}, "来自另一个网站的页面"},
      {{{"Sec-Fetch-Site", "same-site"}, {"Origin", site}}, "来自另一个网站的页面"},
  };
  const std::map<std::string, std::string> kFromHere[] = {
      {{"Origin", site}, {"Referer", site + "/admin.asp"}},
      {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "https://office.test"}},
      {{"Sec-Fetch-Site", "none"}},
      {},
  };
  for (const auto& [headers, named] : kElsewhere) {
    attempt("一中");
    client.headers = headers;
    EXPECT_THAT(attempt("admin"), AllOf(Not(RedirectsTo("list.asp")), Shows("操 作 未 执 行"), Shows(named),
                                        Not(Shows("哪个页面")), HasMarkup("window.history.go(-1)")))
        << fmt::format("{}", headers);
    client.headers = {};
    EXPECT_THAT(client.get("list.asp"), Shows("单位：一中"));
  }
  for (const auto& headers : kFromHere) {
    client.headers = headers;
    client.namesTheSite = false;
    EXPECT_THAT(attempt("admin"), RedirectsTo("list.asp")) << fmt::format("{}", headers);
    EXPECT_THAT(client.get("list.asp"), Shows("单位：系统管理员"));
  }
}

struct SignInWithCode : SignIn {
  SignInWithCode() { site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1"); }
};

TEST_F(SignInWithCode, NeedsTheCodeOfTheLastPictureWhichIsGoodForOneAttempt) {
  EXPECT_THAT(attempt("admin"), AllOf(Alerts(kWrongCode), GoesTo("admin.asp")));
  EXPECT_THAT(attempt("admin", "wrong", " " + drawCode()), Alerts(kWrongCode));

  const std::string code = drawCode();
  EXPECT_THAT(attempt("admin", "wrong", code), Alerts(kWrongPassword));
  EXPECT_THAT(attempt("admin", "secret", code), Alerts(kWrongCode));

  VisitorSession(site.sessions(), client.cookies[VisitorSession::kIdCookie], "").set("CheckCode", "abcd");
  EXPECT_THAT(attempt("admin", "secret", "ABCD"), Alerts(kWrongCode));

  drawCode();
  EXPECT_THAT(attempt("admin", "secret", drawCode() + " "), RedirectsTo("list.asp"));
}

// A page of another origin, or a document, that loads the picture again and again would keep the person who
// has the sign-in page open in another tab from ever signing in.
TEST_F(SignInWithCode, TakesTheCodeOfThePictureOnTheSignInPageWhateverElseLoadsIt) {
  const std::string site = fmt::format("http://127.0.0.1:{}/", this->site.port());
  const std::string code = drawCode();
  for (const auto& headers : std::vector<std::map<std::string, std::string>>{
           {{"Sec-Fetch-Site", "same-site"}},
           {{"Referer", "http://office.test:81/"}},
           {},
           {{"Referer", site + "qtdisp.asp?disp_id=1"}},
           {{"Referer", site + "Editor/blankpage.asp"}},
           {{"Referer", site + "list.asp"}, {"Accept", "image/avif,image/webp,*/*"}},
           {{"Referer", site}},
           {{"Sec-Fetch-Site", "same-origin"}, {"Referer", site + "Print.asp?disp_id=1"}}}) {
    Client elsewhere = client;
    elsewhere.headers = headers;
    elsewhere.namesTheSite = false;
    EXPECT_EQ(elsewhere.get("images/GetCode.asp").header("Content-Type"), "image/BMP");
  }
  EXPECT_THAT(attempt("admin", "secret", code), RedirectsTo("list.asp"));
}

TEST_F(SignInWithCode, OnePictureAllowsOneGuessEvenAmongManyAtOnce) {
  const Form guess = {{"user", "admin"}, {"password", "wrong"}, {"CheckCode", drawCode()}};
  EXPECT_THAT(atOnce(8, [&](int) { return Client(client).post("admin.asp", guess); }),
              ::testing::Contains(Alerts(kWrongPassword)).Times(1));
}

TEST_F(SignIn, NeedsACodeWhenItsSwitchCannotBeRead) {
  site.sql("DELETE FROM config WHERE ID = 1");
  EXPECT_THAT(client.get("admin.asp"), AllOf(HasErrorLine(), Shows("验证码：")));
  EXPECT_THAT(attempt("admin"), Alerts(kWrongCode));
}

TEST_F(SignIn, ThePictureHoldsTheGlyphsOfTheStoredCode) {
  const std::string header = readFile(VARDELLO_SITE_FOLDER "/images/head.fix");
  const std::string glyphs = readFile(VARDELLO_SITE_FOLDER "/images/body.Fix");
  for (int i = 0; i < 50; ++i) {
    const std::string code = drawCode();
    ASSERT_THAT(code, ::testing::MatchesRegex("[0-9a-y]{4}"));
    ASSERT_EQ(picture.bytes.size(), header.size() + 4170);
    for (std::size_t place = 0; place < 4; ++place) {
      const std::size_t block = 480 * (35 - std::stoul(code.substr(place, 1), nullptr, 36));
      for (std::size_t row = 0; row < 15; ++row) {
        ASSERT_EQ(picture.bytes.substr(header.size() + 270 * row + 30 * place, 30),
                  glyphs.substr(block + 32 * row, 30));
      }
    }
  }
  EXPECT_TRUE(picture.bytes.starts_with(header));
  EXPECT_EQ(picture.header("Content-Type"), "image/BMP");
  EXPECT_EQ(picture.header("Cache-Control"), "no-cache");
}

TEST(PictureCode, WithoutItsFilesIsTheErrorLine) {
  const TemporaryFolder empty;
  const TestSite site({.siteFolder = empty.path()});
  EXPECT_THAT(site.visitor().get("images/GetCode.asp"),
              AllOf(HasMarkup("Routine : imagesgetcode.I_init"), Not(HasMarkup(empty.path()))));
}

}  // namespace
}  // namespace vardello::testing
