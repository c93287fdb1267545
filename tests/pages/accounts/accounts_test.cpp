/*
 * Drives the account pages through signed-in clients and checks each outcome twice: in the reply,
 * and in the rows that the database then holds. GoogleTest builds a new fixture for each test, so
 * every test starts from the same six accounts, with one administrator and one unit already signed
 * in. The password tests extend that fixture with two published documents, because each receipt
 * keeps its own copy of the password and must change along with the account. Refusals are checked
 * by comparing the whole contents of the site before and after.
 */
#include "tests/support/at_once.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

// The blanks are deliberate: "abc " and " abc" agree only if both are trimmed before they are
// compared. Tests override single fields of this form, so it has to stay valid as a whole.
const Form kNewAccount = {{"user", " four "}, {"user_name", " 四中 "}, {"pass1", "abc "}, {"pass2", " abc"},
                          {"no", " 12 "},     {"user_class", "2"},     {"bumeng", "学校"}};
constexpr const char* kDigestOfAbc = "900150983CD24FB0D6963F7D28E17F72";

struct Accounts : SiteTest {
  // Posts through a copy of the administrator's client, so that calls running at the same time
  // share no client state.
  Reply create(const Form& changes = {}) const {
    return Client(admin).post("insert_user.asp?doing=add", with(kNewAccount, changes));
  }

  // Always acts on the account 一中, the one whose session `unit` holds.
  Reply edit(const std::string& doing, const Form& form) {
    return admin.post("edit_user.asp?doing=" + doing + "&edit_user=" + formEncoded("一中"), form);
  }

  // No account is named in the request, so the page can only take it from the session.
  Reply changeOwnPassword(const std::string& current, const std::string& chosen,
                          const std::string& repeated) {
    return unit.post("edit_massage.asp?doing=change_pass",
                     {{"old_pass", current}, {"pass1", chosen}, {"pass2", repeated}});
  }

  // The unit of each account, and then of each receipt, whose password is "abc".
  std::vector<std::string> unitsWithNewPassword() const {
    // Both statements go in one call, whose rows come back as one list. Ordering by id keeps that
    // list fixed for ElementsAre.
    const std::string having = std::string(" WHERE 密码 = '") + kDigestOfAbc + "' ORDER BY id;";
    return site.sql("SELECT 单位 FROM user" + having + "SELECT 单位 FROM qsnews" + having);
  }

  Client admin = site.signIn("admin");
  Client unit = site.signIn("一中");
};

TEST_F(Accounts, AreCreatedFromTrimmedFieldsAndSignInAtOnce) {
  EXPECT_THAT(create(), AllOf(Not(HasMarkup("four")), Not(HasErrorLine())));
  // The site starts with six accounts, so the new one gets id 7. A row comes back with its columns
  // joined by "|".
  EXPECT_THAT(site.sql("SELECT 用户类别, 用户名, 单位, 部门, 序号, 密码 FROM user WHERE id = 7"),
              ElementsAre(std::string("2|four|四中|学校|12|") + kDigestOfAbc));
  EXPECT_THAT(site.visitor().post("admin.asp", {{"user", "four"}, {"password", "abc"}}),
              RedirectsTo("list.asp"));
}

TEST_F(Accounts, ARefusedCreationSaysWhyAndKeepsOnlyTheNames) {
  const auto before = site.contents();
  // Several cases break two rules at once and so fix which message wins: an empty field before
  // differing passwords, those before a taken name, and a taken name before a taken unit. They
  // also show that passwords differ by case ("ABC") while sign-in names do not ("ADMIN").
  const std::pair<Form, const char*> cases[] = {
      {{{"user", " "}}, "用户名、单位、密码、序号不能为空！"},
      {{{"no", ""}, {"pass2", "x"}}, "用户名、单位、密码、序号不能为空！"},
      {{{"pass2", "ABC"}, {"user", "admin"}}, "二次输入的密码不一致！"},
      {{{"user", "ADMIN"}, {"user_name", "一中"}}, "该用户名已存在，请换一个！"},
      {{{"user_name", "一中"}}, "该单位已存在，请换一个！"}};
  for (const auto& [changes, message] : cases) EXPECT_THAT(create(changes), Shows(message));
  // The names come back escaped in the form, while the password and the number 12 have to be typed
  // again.
  EXPECT_THAT(create({{"pass2", "x"}, {"user", "\"<"}}),
              AllOf(HasMarkup("value=\"&quot;&lt;\""), HasMarkup("value=\"四中\""), Not(HasMarkup("abc")),
                    Not(HasMarkup("value=\"12\""))));
  EXPECT_THAT(create({{"no", "1a"}}), HasErrorLine());
  EXPECT_EQ(site.contents(), before);
}

TEST_F(Accounts, OfManyCreationsOfOneNameAtOnceOneSucceeds) {
  EXPECT_THAT(atOnce(8, [&](int) { return create(); }),
              ::testing::Contains(Shows("该用户名已存在，请换一个！")).Times(7));
  EXPECT_THAT(site.sql("SELECT count(*) FROM user WHERE 用户名 = 'four'"), ElementsAre("1"));
}

TEST_F(Accounts, AreFoundByEitherWholeNameAndThroughTheLinksOfTheList) {
  EXPECT_THAT(admin.post("edit_user.asp?doing=change", {{"edit_user", ""}, {"edit_name", " 系统管理员 "}}),
              Shows("用 户 名： admin"));
  EXPECT_THAT(admin.post("edit_user.asp?doing=change", {{"edit_user", "adm"}}), Shows("没 有 该 用 户"));

  // Each part breaks a different careless step: + & = in a query, %41 if decoded twice (it would
  // become A), the quote and < in markup, and the last two characters in a narrow encoding.
  const std::string name = "a+b&c=%41\"<镕𠮷";
  create({{"user", name}, {"user_name", name + "'"}});
  const auto links = between(admin.get("edit_user.asp?doing=list_all").text, "?doing=change&amp;", "\"");
  // Seven accounts with two links each make 14; the last two belong to the account just created.
  ASSERT_EQ(links.size(), 14);
  const std::string found = "用 户 名： " + name + " 用户单位： " + name + "'";
  for (const auto& link : {links[12], links[13]}) {
    EXPECT_THAT(admin.get("edit_user.asp?doing=change&" + link), Shows(found));
  }
}

TEST_F(Accounts, ASaveStoresOnlyAKnownClassAndAWholeNumber) {
  const Form form = {{"user_class", "2"}, {"edit_bumeng", "机关"}, {"edit_no", " 40 "}};
  const auto before = site.contents();
  // Each bad pair replaces one field of an otherwise valid form, so the refusal is owed to that
  // field alone.
  for (const auto& bad : Form{{"user_class", "4"}, {"user_class", ""}, {"edit_no", "1.5"}, {"edit_no", ""}}) {
    EXPECT_THAT(edit("editing", with(form, {bad})), HasErrorLine());
  }
  EXPECT_EQ(site.contents(), before);

  EXPECT_THAT(between(edit("editing", form).text, " selected>", "<"), ElementsAre("录入用户", "机关"));
  EXPECT_THAT(site.sql("SELECT 用户名, 用户类别, 部门 FROM user WHERE 序号 = 40"),
              ElementsAre("一中|2|机关"));
  EXPECT_THAT(unit.get("add.asp"), RedirectsTo("admin.asp")) << "a session keeps the level it began with";
}

TEST_F(Accounts, ADeletedDepartmentStaysTheSelectedOne) {
  // The account's department must remain among the options even though the list of departments no
  // longer has it.
  admin.get("edit_config.asp?del=yes&del_id=2");
  EXPECT_THAT(edit("change", {}), HasMarkup("<option value=\"学校\" selected>"));
}

struct Passwords : Accounts {
  // The second document's receipt is that of a deleted account whose sign-in name 一中 has now.
  Passwords() {
    site.publish();
    site.publish();
    site.sql("UPDATE qsnews SET 单位 = '旧单位' WHERE reid = 2 AND 用户名 = '一中'");
  }
};

TEST_F(Passwords, TheAdministratorSetsOneInEveryReceiptOfTheName) {
  EXPECT_THAT(edit("change_pass", {{"user_pass", " "}}), Shows("密码不能为空，请输入密码！"));
  EXPECT_THAT(edit("change_pass", {{"user_pass", " abc"}}), Shows("密码修改成功"));
  // The account and both receipts change, the renamed one included: here receipts are matched by
  // sign-in name, not by unit.
  EXPECT_THAT(unitsWithNewPassword(), ElementsAre("一中", "一中", "旧单位"));
}

TEST_F(Passwords, AUnitChangesItsOwnByGivingTheCurrentOne) {
  EXPECT_THAT(changeOwnPassword("secret", " ", " "), Shows("密码值不能为空！"));
  // The current password is wrong here too, yet the differing new ones are reported: that check
  // comes first.
  EXPECT_THAT(changeOwnPassword("wrong", "abc", "ABC"), Shows("二次新密码不相同！"));
  EXPECT_THAT(changeOwnPassword("wrong", "abc", "abc"), Shows("无此用户或原密码错！"));
  EXPECT_THAT(unitsWithNewPassword(), IsEmpty());

  EXPECT_THAT(changeOwnPassword(" secret", "abc", "abc "), Shows("密码已修改，请牢记密码！"));
  // One account and one receipt. Unlike the administrator's change, this one leaves the receipt of
  // 旧单位 alone, although it bears the same sign-in name.
  EXPECT_THAT(unitsWithNewPassword(), ElementsAre("一中", "一中"));
  EXPECT_THAT(site.signFor(1, "一中", "abc"), Alerts("您已成功签收本公文！"));
}

TEST_F(Passwords, AreStoredWithTheirCopiesOrNotAtAll) {
  // In SQLite, RAISE(FAIL) undoes nothing that was done before it. An account row already updated
  // therefore returns to its old password only if the page rolls its transaction back.
  site.sql("CREATE TRIGGER failing BEFORE UPDATE ON qsnews BEGIN SELECT RAISE(FAIL, 'failing'); END");
  EXPECT_THAT(edit("change_pass", {{"user_pass", "abc"}}), HasErrorLine());
  EXPECT_THAT(changeOwnPassword("secret", "abc", "abc"), AllOf(HasErrorLine(), Not(Shows("已修改"))));
  EXPECT_THAT(unitsWithNewPassword(), IsEmpty());
}

// The digest takes what GBK lacks as "?", so such a password would also open the account with "????2026".
TEST_F(Passwords, ThatTheDigestCannotTellApartAreRefusedWherePasswordsAreSet) {
  // A braced list is evaluated from left to right, and that order matters: the unit's own change
  // has to run while "secret" is still its password, before the administrator's change replaces
  // it.
  const auto setEverywhere = [&](const std::string& password) {
    return std::vector<Reply>{create({{"pass1", password}, {"pass2", password}}),
                              changeOwnPassword("secret", password, password),
                              edit("change_pass", {{"user_pass", password}})};
  };
  const auto before = site.contents();
  for (const std::string password : {"비밀번호2026", "😀😀2026", "中文𠮷"}) {
    for (const Reply& reply : setEverywhere(password)) {
      EXPECT_THAT(reply, AllOf(Alerts("密码中含有系统不能识别的字符，请重新输入！"), GoesBack())) << password;
    }
  }
  EXPECT_EQ(site.contents(), before);

  const auto accepted = setEverywhere("中文密码");
  EXPECT_THAT(accepted, ElementsAre(HasMarkup("<font color=\"#FF0000\"></font>"), Shows("密码已修改"),
                                    Shows("密码修改成功")));
  // Two accounts but one distinct digest: creation and change must derive it in the same way.
  EXPECT_THAT(site.sql("SELECT DISTINCT 密码 FROM user WHERE 用户名 IN ('four', '一中')"),
              ::testing::SizeIs(1));
  EXPECT_THAT(site.signFor(1, "一中", "中文密码"), Alerts("您已成功签收本公文！"));
}

TEST_F(Accounts, AreListedInTheirOrder25ToAPage) {
  const auto idsOn = [&](const std::string& page) {
    return between(admin.get("delete_user.asp?pageno=" + page).text,
                   "data-answered=\"dele_user_doing.asp?del_id=", "\"");
  };
  // Nineteen more accounts make 25, exactly one full page, so no second page may be offered yet.
  for (int i = 7; i <= 25; ++i) site.addAccount("单位" + std::to_string(i));
  EXPECT_THAT(admin.get("delete_user.asp"),
              AllOf(Shows("2 办公室 录入用户 办公室 机关"), Shows("[1]"), Not(Shows("[2]"))));

  // The number 100 sorts this account, id 26, behind the others and alone onto page 2.
  create({{"no", "100"}});
  // Page 0 is answered with a full page, whereas 3, -1 and x below yield an error line.
  EXPECT_EQ(idsOn("0").size(), 25);
  EXPECT_THAT(idsOn("2"), ElementsAre("26"));
  for (const char* page : {"3", "-1", "x"}) {
    EXPECT_THAT(admin.get("delete_user.asp", {{"pageno", page}}), AllOf(Shows("用户类型"), HasErrorLine()));
  }
}

TEST_F(Accounts, ADeletedOneLeavesItsReceiptsAndCannotSignIn) {
  site.publish();
  EXPECT_THAT(admin.get("dele_user_doing.asp?del_id=4"), RedirectsTo("delete_user.asp"));
  EXPECT_THAT(site.visitor().post("admin.asp", {{"user", "一中"}, {"password", "secret"}}),
              Alerts(HasSubstr("密码错误")));
  EXPECT_THAT(site.sql("SELECT 单位 FROM qsnews ORDER BY ID"), ElementsAre("一中", "二中"));

  // An id already deleted, none at all, and one that would match every row if it were spliced into
  // the SQL. The count of five below shows that only account 4 went.
  for (const char* id : {"4", "", "5 OR 1"}) {
    EXPECT_THAT(admin.get("dele_user_doing.asp", {{"del_id", id}}), HasErrorLine());
  }
  EXPECT_THAT(site.sql("SELECT count(*) FROM user"), ElementsAre("5"));
}

}  // namespace
}  // namespace vardello::testing
