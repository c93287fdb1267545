#include "tests/support/test_site.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <fstream>

#include "host/settings.h"
#include "platform/text.h"
#include "runtime/md5.h"

namespace vardello::testing {

Form with(Form form, const Form& changes) {
  for (const auto& change : changes) {
    std::erase_if(form, [&](const auto& field) { return field.first == change.first; });
  }
  form.insert(form.end(), changes.begin(), changes.end());
  return form;
}

Form Draft::form() const {
  Form fields = {{"fs", "0"},
                 {"LX", "通知"},
                 {"LB", "1"},
                 {"title", title},
                 {"title_color", ""},
                 {"text_all", body},
                 {"sm", classified ? "1" : "0"},
                 {"qsqy", limitDays > 0 ? "1" : "0"},
                 {"qssx", limitDays > 0 ? std::to_string(limitDays - 1) : ""},
                 {"fk", feedbackHours.empty() ? "0" : "1"},
                 {"fksx", feedbackHours}};
  for (const auto& unit : to) fields.emplace_back("jieshou", unit);
  return with(fields, more);
}

TestSite::TestSite(const Options& options) : pages_(createPageComponent()) {
  const Folders folders{
      .program = folder_.path(), .site = options.siteFolder, .data = folder_.path() / "data"};
  prepareDataFolder(folders);
  std::ofstream(folders.data / "vardello.ini", std::ios::app) << options.settings;
  site_.emplace(prepareDataFolder(folders), folders, clock, log, *pages_);
  pages_->start(server(), kPassword);

  Listener listener(options.listen);
  port_ = listener.port;
  http_.emplace(*site_, std::move(listener), ClientPatience{options.patience, options.headerPatience});

  sql("INSERT INTO leixing (类型) VALUES ('通知'), ('通报'); INSERT INTO bumeng (部门) VALUES ('机关'), "
      "('学校')");
  for (const char* unit : {"办公室", "人事科"}) addAccount(unit, "2", "机关");
  for (const char* unit : {"一中", "二中", "三中"}) addAccount(unit);
}

Client TestSite::signIn(const std::string& name) const {
  Client client = visitor();
  const SignInForm form = openSignInForm(client);
  EXPECT_THAT(client.post("admin.asp", form.fields(name, kPassword, form.code)), RedirectsTo("list.asp"));
  return client;
}

Form SignInForm::fields(const std::string& name, const std::string& password,
                        const std::string& typed) const {
  Form fields = {{"user", name}, {"password", password}};
  if (!token.empty()) fields.insert(fields.end(), {{"CheckCode", typed}, {"token", token}});
  return fields;
}

SignInForm openSignInForm(Client& client, std::string_view page) {
  const auto tokens = between(client.get(page).text, R"(name="token" value=")", "\"");
  if (tokens.empty()) return {};
  return {tokens.front(), codeShownIn(redrawPicture(client, tokens.front()))};
}

Reply redrawPicture(Client& client, std::string_view token) {
  return client.get(fmt::format("images/GetCode.asp?token={}", token));
}

std::string codeShownIn(const Reply& picture) {
  // Each letter's glyph has a block of the glyph file, the last letter's first, with a row every 32 bytes;
  // the picture has a row of 270 bytes, 30 for each of its letters.
  constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const std::string header = readFile(VARDELLO_SITE_FOLDER "/images/head.fix");
  static const std::string glyphs = readFile(VARDELLO_SITE_FOLDER "/images/body.Fix");
  constexpr std::size_t kRows = 15;
  constexpr std::size_t kRowBytes = 270;
  const auto shows = [&](std::size_t place, std::size_t letter) {
    for (std::size_t row = 0; row < kRows; ++row) {
      const std::size_t at = header.size() + kRowBytes * row + 30 * place;
      if (picture.bytes.compare(at, 30, glyphs, 480 * (35 - letter) + 32 * row, 30) != 0) return false;
    }
    return true;
  };
  std::string code;
  if (!picture.bytes.starts_with(header) || picture.bytes.size() < header.size() + kRowBytes * kRows) {
    return "?";
  }
  for (std::size_t place = 0; place < 4; ++place) {
    std::size_t letter = 0;
    while (letter < kAlphabet.size() && !shows(place, letter)) ++letter;
    code += letter < kAlphabet.size() ? kAlphabet[letter] : '?';
  }
  return code;
}

void TestSite::addAccount(const std::string& unit, const std::string& accountClass,
                          const std::string& department) const {
  sql(
      fmt::format("INSERT INTO user (用户类别, 用户名, 单位, 密码, 部门, 序号) SELECT '{0}', '{1}', '{1}', "
                  "'{2}', '{3}', max(id) + 1 FROM user",
                  accountClass, fmt::join(split(unit, "'"), "''"), passwordDigest(kPassword), department));
}

std::int64_t TestSite::publish(const Draft& draft) const {
  Client author = signIn(draft.from);
  return publish(author, draft);
}

std::int64_t TestSite::publish(Client& author, const Draft& draft) const {
  EXPECT_THAT(author.post("add_to.asp?back=list.asp", draft.form()), RedirectsTo("list.asp"));
  return parseInteger(sql("SELECT max(ID) FROM news").at(0)).value();
}

Reply TestSite::signFor(std::int64_t id, const std::string& unit, const std::string& password) const {
  return signFor(visitor(), id, unit, password);
}

Reply TestSite::signFor(Client visitor, std::int64_t id, const std::string& unit,
                        const std::string& password) {
  return visitor.post(
      "qsto.asp?tz=qt",
      {{"look_id", std::to_string(id)}, {"用户名", unit}, {"密码", password}, {"签收人", "张三"}});
}

Reply TestSite::feedBack(std::int64_t id, const std::string& unit, const std::string& text) const {
  return visitor().post("fk.asp", {{"look_id", std::to_string(id)},
                                   {"用户名", unit},
                                   {"密码", kPassword},
                                   {"反馈人", "李四"},
                                   {"反馈内容", text}});
}

std::vector<std::string> TestSite::sql(const std::string& statements) const {
  return runSql(server().settings.DatabasePath, statements);
}

std::vector<std::string> TestSite::contents() const {
  return sql(R"(SELECT * FROM news; SELECT * FROM qsnews; SELECT * FROM user; SELECT * FROM bumeng;
                SELECT * FROM leixing; SELECT * FROM config; SELECT * FROM yxfw)");
}

std::vector<std::string> runSql(const std::filesystem::path& database, const std::string& statements) {
  sqlite3* opened = nullptr;
  sqlite3_open_v2(database.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owned(opened, sqlite3_close);
  sqlite3_busy_timeout(opened, 60'000);

  std::vector<std::string> rows;
  const auto collect = [](void* into, int count, char** values, char**) {
    std::vector<std::string_view> row(count);
    for (int i = 0; i < count; ++i) row[i] = values[i] != nullptr ? values[i] : "";
    static_cast<std::vector<std::string>*>(into)->push_back(fmt::to_string(fmt::join(row, "|")));
    return 0;
  };
  if (sqlite3_exec(opened, ("PRAGMA synchronous = OFF;" + statements).c_str(), collect, &rows, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(opened));
  }
  return rows;
}

}  // namespace vardello::testing
