#include <fmt/ranges.h>

#include "platform/text.h"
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

  Client client = site.visitor();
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

  Reply send(const SignInForm& form, const std::string& typed, const std::string& password = "secret") {
    return client.post("admin.asp", form.fields("admin", password, typed));
  }
};

TEST_F(SignInWithCode, NeedsTheCodeOfTheLastPictureOnItsOwnFormWhichIsGoodForOneAttempt) {
  EXPECT_THAT(attempt("admin"), AllOf(Alerts(kWrongCode), GoesTo("admin.asp")));
  SignInForm form = openSignInForm(client);
  EXPECT_THAT(send(form, " " + form.code, "wrong"), Alerts(kWrongCode));

  form = openSignInForm(client);
  EXPECT_THAT(send(form, form.code, "wrong"), Alerts(kWrongPassword));
  EXPECT_THAT(send(form, form.code), Alerts(kWrongCode));

  form = openSignInForm(client);
  EXPECT_THAT(send({.token = form.token + "0", .code = form.code}, form.code), Alerts(kWrongCode));
  EXPECT_THAT(attempt("admin", "secret", form.code), Alerts(kWrongCode));
  while (form.code.find_first_not_of("0123456789") == std::string::npos) {
    form.code = codeShownIn(redrawPicture(client, form.token));
  }
  EXPECT_THAT(send(form, upperCase(form.code)), Alerts(kWrongCode));

  form = openSignInForm(client);
  const std::string earlier = form.code;
  form.code = codeShownIn(redrawPicture(client, form.token));
  if (form.code != earlier) {
    EXPECT_THAT(send(form, earlier, "wrong"), Alerts(kWrongCode));
  }
  form.code = codeShownIn(redrawPicture(client, form.token));
  EXPECT_THAT(send(form, form.code + " "), RedirectsTo("list.asp"));
}

// The form's own picture replaces its code, whether or not the browser names the sign-in page as the page
// that asks for it; it withholds the Referer for pictures when it is set to. Nothing else does: not a picture
// without the form's token, which is all that another page can ask for, nor one that a browser says another
// page or another site asks for. Nor does any of them begin a session.
TEST_F(SignInWithCode, TakesTheCodeOfThePictureOnItsFormWhateverElseLoadsAPicture) {
  const std::string site = fmt::format("http://127.0.0.1:{}/", this->site.port());
  const std::map<std::string, std::string> kAsImage = {{"Accept", "image/avif,image/webp,*/*"}};
  const auto from = [&](std::map<std::string, std::string> headers) {
    headers.merge(std::map(kAsImage));
    return headers;
  };
  enum Address { kFormsToken, kNoToken, kOtherToken };
  const struct {
    Address address;
    bool replaces;
    std::map<std::string, std::string> headers;
  } kCases[] = {
      {kFormsToken, true, from({{"Referer", site + "admin.asp"}})},
      {kFormsToken, true, from({{"Referer", site + "ZXadmin.asp?x=1"}})},
      {kFormsToken, true, from({})},
      {kFormsToken, true, from({{"Referer", site}})},
      {kFormsToken, true, {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "image"}}},
      {kFormsToken, true, {{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Dest", "document"}}},
      {kFormsToken, false, from({{"Referer", site + "qtdisp.asp?disp_id=1"}})},
      {kFormsToken, false, from({{"Referer", site + "Print.asp?disp_id=1"}})},
      {kFormsToken, false, from({{"Referer", site + "Editor/blankpage.asp"}})},
      {kFormsToken, false, from({{"Referer", site + "list.asp"}})},
      {kFormsToken, false, {{"Sec-Fetch-Site", "same-origin"}, {"Referer", site + "qtdisp.asp?disp_id=1"}}},
      {kFormsToken, false, from({{"Referer", "http://office.test:81/admin.asp"}})},
      {kFormsToken, false, {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Dest", "image"}}},
      {kFormsToken, false, {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Dest", "image"}}},
      {kNoToken, false, from({{"Referer", site + "admin.asp"}})},
      {kNoToken, false, from({})},
      {kOtherToken, false, from({{"Referer", site + "admin.asp"}})},
      {kOtherToken, false, from({})},
  };
  for (const auto& [address, replaces, headers] : kCases) {
    SCOPED_TRACE(fmt::format("{} {}", static_cast<int>(address), headers));
    Client visitor = this->site.visitor();
    const SignInForm form = openSignInForm(visitor);
    const std::string token = address == kFormsToken   ? form.token
                              : address == kOtherToken ? "0123456789abcdef"
                                                       : "";
    Client loading = visitor;
    Client stranger = this->site.visitor();
    for (Client* one : {&loading, &stranger}) {
      one->headers = headers;
      one->namesTheSite = false;
    }
    const Reply picture = redrawPicture(loading, token);
    ASSERT_EQ(picture.header("Content-Type"), "image/BMP");
    redrawPicture(stranger, token);
    EXPECT_THAT(stranger.cookies, IsEmpty()) << "a session was begun";
    const std::string code = replaces ? codeShownIn(picture) : form.code;
    EXPECT_THAT(visitor.post("admin.asp", form.fields("admin", "secret", code)), RedirectsTo("list.asp"));
  }
}

// A visitor may have several sign-in forms open, in the browser and in the notifier's window; the code of the
// one that they send is the one that its picture shows. Only the last few are kept, and neither a sign-in
// page that is loaded as a picture, which shows no form, nor a picture of a token that no form has pushes one
// out.
TEST_F(SignInWithCode, KeepsTheCodesOfTheLastFewFormsShownOnEitherSignInPage) {
  const SignInForm compact = openSignInForm(client, "zxadmin.asp");
  const SignInForm browser = openSignInForm(client);
  Client asPicture = client;
  for (const auto& headers : std::vector<std::map<std::string, std::string>>{
           {{"Accept", "image/avif,image/webp,*/*"}},
           {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "image"}, {"Accept", "text/html"}}}) {
    asPicture.headers = headers;
    for (int i = 0; i < 10; ++i) asPicture.get("admin.asp");
  }
  for (int i = 0; i < 10; ++i) redrawPicture(client, fmt::format("{:016}", i));
  EXPECT_THAT(client.post("zxadmin.asp", compact.fields("一中", "secret", compact.code)),
              RedirectsTo("zxPLOVA.asp"));
  EXPECT_THAT(client.post("admin.asp", browser.fields("admin", "secret", browser.code)),
              RedirectsTo("list.asp"));

  SignInForm oldest = openSignInForm(client);
  for (int i = 0; i < 7; ++i) openSignInForm(client);
  oldest.code = codeShownIn(redrawPicture(client, oldest.token));
  EXPECT_THAT(client.post("admin.asp", oldest.fields("admin", "wrong", oldest.code)), Alerts(kWrongPassword));
  openSignInForm(client);
  oldest.code = codeShownIn(redrawPicture(client, oldest.token));
  EXPECT_THAT(client.post("admin.asp", oldest.fields("admin", "secret", oldest.code)), Alerts(kWrongCode));
}

// Its token ended with its session, and no other page can give it back; the refusal leads to a new form.
TEST_F(SignInWithCode, AFormThatOutlivesItsSessionLeadsToANewOne) {
  SignInForm form = openSignInForm(client);
  site.clock.advance(std::chrono::minutes(121));
  form.code = codeShownIn(redrawPicture(client, form.token));
  EXPECT_THAT(send(form, form.code), AllOf(Alerts(kWrongCode), GoesTo("admin.asp")));
  form = openSignInForm(client);
  EXPECT_THAT(send(form, form.code), RedirectsTo("list.asp"));
}

TEST_F(SignInWithCode, OnePictureAllowsOneGuessEvenAmongManyAtOnce) {
  const SignInForm form = openSignInForm(client);
  const Form guess = form.fields("admin", "wrong", form.code);
  EXPECT_THAT(atOnce(8, [&](int) { return Client(client).post("admin.asp", guess); }),
              ::testing::Contains(Alerts(kWrongPassword)).Times(1));
}

TEST_F(SignIn, NeedsACodeWhenItsSwitchCannotBeRead) {
  site.sql("DELETE FROM config WHERE ID = 1");
  EXPECT_THAT(client.get("admin.asp"), AllOf(HasErrorLine(), Shows("验证码：")));
  EXPECT_THAT(attempt("admin"), Alerts(kWrongCode));
}

// The code that a sign-in takes is the one that its form's picture shows, in the glyphs of the site's file.
TEST_F(SignInWithCode, ThePictureShowsTheStoredCode) {
  const std::string header = readFile(VARDELLO_SITE_FOLDER "/images/head.fix");
  for (int i = 0; i < 50; ++i) {
    const SignInForm form = openSignInForm(client);
    ASSERT_THAT(form.code, ::testing::MatchesRegex("[0-9a-y]{4}"));
    // A name that is no account, so that fifty wrong passwords hold nobody back.
    ASSERT_THAT(client.post("admin.asp", form.fields("无此单位", "wrong", form.code)),
                Alerts(kWrongPassword));
  }
  const Reply picture = redrawPicture(client, openSignInForm(client).token);
  EXPECT_EQ(picture.bytes.size(), header.size() + 4170);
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
