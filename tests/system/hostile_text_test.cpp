// Hostile text in each parameter of each page, from each class of visitor.
#include <fmt/format.h>
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <set>

#include "pages/routes.h"
#include "platform/text.h"
#include "runtime/md5.h"
#include "tests/support/sample_requests.h"

namespace vardello::testing {
namespace {

using namespace std::string_literals;
using ::testing::AnyOf;
using ::testing::StartsWith;

// Each way out of a text is followed by "zq", which no page holds by itself. This one is short enough to
// survive the cutting of titles.
const std::string kMarkup = R"(x'zq"zq\zq<zq zq=1>)";
const std::string kBreakOut = "</title></textarea></script><zq>;zq:1&zq=1";

std::vector<std::string> hostileValues(const std::string& valid) {
  return {kMarkup,
          kBreakOut,
          "javascript:zq()",
          "//zq.example/../../vardello.ini",
          valid + "' OR '1'='1' OR 1=1; DELETE FROM user; --%_",
          valid + "\0\r\nzq: 1\r\n\r\n"s,
          valid + "\x81\"zq\xBF'zq\xFF\x81\x30\x81",
          "9223372036854775807",
          "-9223372036854775808",
          std::string(400, '9')};
}

// These say who asks, or which row is meant. With any other value than the valid one, nothing may change.
const std::set<std::string> kGuards = {"用户名", "密码",   "old_pass", "look_id",    "ID",
                                       "czid",   "del_id", "dele_id",  "zhiding_id", "edit_user"};

bool holdsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](auto part) { return text.find(part) != std::string_view::npos; });
}

bool breaksOutOfString(std::string_view script) { return holdsAny(script, {"'zq", "\"zq", "\\zq", "\nzq"}); }

bool isInjected(const GumboAttribute& attribute) {
  const std::string_view name = attribute.name;
  const std::string_view value = attribute.value;
  if (name.starts_with("on")) return breaksOutOfString(value);
  if (name == "href" || name == "src" || name == "action") {
    return holdsAny(value, {"javascript:zq", "//zq", "&zq="}) || breaksOutOfString(value);
  }
  return holdsAny(name, {"zq"}) || (name == "style" && holdsAny(value, {"zq"}));
}

// Adds the tags and scripts in which a browser would take hostile text for more than text.
void collectInjections(const GumboNode& node, std::vector<std::string>& found) {
  if (node.type == GUMBO_NODE_TEXT) {
    const bool isScript = node.parent->v.element.tag == GUMBO_TAG_SCRIPT;
    if (isScript && breaksOutOfString(node.v.text.text)) found.emplace_back(node.v.text.text);
  }
  if (node.type != GUMBO_NODE_ELEMENT) return;

  const GumboElement& element = node.v.element;
  const std::string_view tag(element.original_tag.data, element.original_tag.length);
  bool injected = tag.starts_with("<zq");
  for (const void* attribute : std::span(element.attributes.data, element.attributes.length)) {
    injected |= isInjected(*static_cast<const GumboAttribute*>(attribute));
  }
  if (injected) found.emplace_back(tag);
  for (const void* child : std::span(element.children.data, element.children.length)) {
    collectInjections(*static_cast<const GumboNode*>(child), found);
  }
}

std::vector<std::string> injections(const std::string& page) {
  std::vector<std::string> found;
  if (!holdsAny(page, {"zq"})) return found;
  GumboOutput* const parsed = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  collectInjections(*parsed->root, found);
  gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  return found;
}

// Where the sample has a text that the visitor chooses, by name.
std::vector<std::pair<std::string, std::string*>> parametersOf(SampleRequest& sample) {
  std::vector<std::pair<std::string, std::string*>> parameters;
  for (Form* fields : {&sample.query, &sample.form}) {
    for (auto& [name, value] : *fields) parameters.emplace_back(name, &value);
  }
  if (!sample.fileName.empty()) parameters.emplace_back("the file's name", &sample.fileName);
  return parameters;
}

std::string describe(const SampleRequest& sample) {
  return fmt::format("{}?{} with {} {}", sample.path, encodedFields(sample.query), encodedFields(sample.form),
                     sample.fileName);
}

class HostileText : public ::testing::TestWithParam<std::string> {
 protected:
  // Only a page's own refusal of a value, or of guessing passwords, may be logged: no failure of SQL, and
  // nothing of the request.
  void TearDown() override {
    const auto isRefusal =
        AnyOf(StartsWith(std::to_string(Failure::kBadValue)), StartsWith(std::to_string(Failure::kNoSuchRow)),
              StartsWith("too many wrong passwords for the account "));
    for (const std::string& entry : site.log.entries()) {
      ASSERT_THAT(entry, AllOf(isRefusal, Not(HasSubstr("zq"))));
      expectNoSecret(entry);
    }
  }

  void expectNoSecret(std::string_view text) const {
    for (const std::string& secret : secrets_) EXPECT_FALSE(holdsAny(text, {secret})) << secret;
  }

  void expectHarmless(const Reply& reply) const {
    EXPECT_NE(reply.status, 0);
    EXPECT_THAT(injections(reply.text), IsEmpty());
    EXPECT_FALSE(reply.headers.find("zq"));
    EXPECT_THAT(reply.header("Location"), Not(AnyOf(StartsWith("//"), StartsWith("javascript:"))));
    expectNoSecret(reply.text.empty() ? reply.bytes : reply.text);
  }

  bool mayChange(const SampleRequest& sample) const {
    return std::ranges::count(sample.changers, visitor) > 0;
  }

  std::vector<std::string> bystanders() const {
    return site.sql(R"(SELECT * FROM news WHERE ID = 3; SELECT * FROM qsnews WHERE reid = 3;
                       SELECT * FROM user WHERE 单位 = '三中')");
  }

  // What one visitor has stored must neither harm nor break the pages that others open.
  void viewStoredText() const {
    Client administrator = site.signIn(kAdministrator);
    const std::string newest = site.sql("SELECT max(ID) FROM news WHERE ID <> 3 AND ID <> 2").at(0);
    for (const std::string& target :
         {"index.asp"s, "editlist.asp"s, "add.asp"s, "config.asp"s, "delete_user.asp"s, "fkedit.asp?ID=1"s,
          "qtdisp.asp?disp_id=" + newest, "qtlooker.asp?look_id=" + newest, "edit.asp?ID=" + newest}) {
      SCOPED_TRACE(target);
      const Reply reply = administrator.get(target);
      EXPECT_THAT(injections(reply.text), IsEmpty());
      EXPECT_THAT(reply, Not(HasErrorLine()));
    }
    EXPECT_THAT(site.signIn(kReceiver).get("qsnolist.asp"), Not(HasErrorLine()));
  }

  void attack(Client& client, const SampleRequest& hostile, bool mustChangeNothing) {
    SCOPED_TRACE(describe(hostile));
    expectHarmless(hostile.send(client));
    const auto state = site.state();
    if (state == untouched) return;

    EXPECT_FALSE(mustChangeNothing);
    EXPECT_EQ(bystanders(), untouchedBystanders_);
    const bool storedHostileText = std::ranges::any_of(state, [](const std::string& row) {
      return holdsAny(row, {"zq", "922337", "999999", " OR "});
    });
    if (storedHostileText && visitor == hostile.changers.at(0)) viewStoredText();
    site.restore();
  }

  SampleSite site;
  const std::string visitor = GetParam();
  const std::vector<std::string> untouched = site.state();

 private:
  std::vector<std::string> secretsFromVisitor() const {
    // A folder counts with its slash, so that a short one such as "/vardello" is not found inside the hostile
    // text "../vardello.ini" that a page rightly shows back.
    std::vector<std::string> secrets = {
        site.server().folders.program.native() + "/", std::string(VARDELLO_SOURCE_FOLDER) + "/",
        site.server().settings.DatabasePath.stem(), "DatabasePath", passwordDigest(TestSite::kPassword)};
    if (visitor == kStranger || visitor == kOtherPublisher) secrets.emplace_back(SampleSite::kClassifiedBody);
    return secrets;
  }

  const std::vector<std::string> secrets_ = secretsFromVisitor();
  const std::vector<std::string> untouchedBystanders_ = bystanders();
};

TEST(SampleRequests, CoverEveryPage) {
  std::set<const Route*> covered;
  for (const SampleRequest& sample : sampleRequests()) covered.insert(findRoute(sample.path));
  for (const Route& route : routes()) EXPECT_TRUE(covered.contains(&route)) << route.path;
}

// This also shows that the samples are valid, so that a hostile value in one really reaches its use.
TEST_P(HostileText, ValidRequestsChangeSomethingOnlyForThoseWhoMay) {
  for (const SampleRequest& sample : sampleRequests()) {
    SCOPED_TRACE(describe(sample));
    Client client = sample.prepare(site.port(), visitor);
    const Reply reply = sample.send(client);
    expectHarmless(reply);
    EXPECT_THAT(reply, Not(HasErrorLine()));
    EXPECT_EQ(site.state() != untouched, mayChange(sample));
    site.restore();
  }
}

TEST_P(HostileText, InAParameterDoesNoHarm) {
  for (SampleRequest sample : sampleRequests()) {
    for (const auto& [name, value] : parametersOf(sample)) {
      Client client = sample.prepare(site.port(), visitor);
      // Hostile passwords are wrong ones, and hold back the address that sends them; so they come from one of
      // their own, lest the visitors' sign-ins be held back too.
      client.address = "127.0.0.2";
      const std::string valid = *value;
      for (const std::string& hostile : hostileValues(valid)) {
        // Only a name with an accepted extension gets as far as being shown.
        *value = value == &sample.fileName ? hostile + ".doc" : hostile;
        attack(client, sample, !mayChange(sample) || kGuards.contains(name));
        if (HasFailure()) return;
      }
      *value = valid;
    }
  }
}

TEST_P(HostileText, InAPathOrAHeaderDoesNoHarm) {
  const std::string database = "Database/" + site.server().settings.DatabasePath.filename().native();
  Client client = SampleRequest().prepare(site.port(), visitor);
  for (const char* lead :
       {"", "../", "upfile/../", "upfile/%2e%2e%2f", "upfile/..%5c", "upfile/%u002e%u002e/",
        "images/../../data/", "upfile/20090305080706.doc%00/../../"}) {
    for (const std::string& file : {database, "vardello.ini"s, formEncoded(kMarkup)}) {
      const Reply reply = client.get(lead + file);
      EXPECT_EQ(reply.status, 404) << lead << file;
      expectHarmless(reply);
    }
  }
  for (const char* header : {"X-Forwarded-For", "Referer", "Cookie", "Accept", "If-Modified-Since"}) {
    for (const std::string& hostile : {kMarkup, kBreakOut, "127.0.0." + kMarkup, "\x81\"zq"s}) {
      client.headers = {{header, hostile}};
      for (const char* path : {"index.asp", "zxPLOVA.asp", "favicon.ico"}) expectHarmless(client.get(path));
    }
  }
  EXPECT_EQ(site.state(), untouched);
}

// Every column that holds free text is filled at once, which reaches further than any single request can.
TEST_P(HostileText, InTheDatabaseDoesNoHarmOnAnyPage) {
  const std::pair<std::string, std::vector<std::string>> columns[] = {
      {"news", {"标题", "标题颜色", "类型", "发文者", "接收者", "内容"}},
      {"qsnews", {"单位", "签收人", "ip", "反馈人", "反馈IP", "反馈内容"}},
      {"user", {"单位", "部门"}},
      {"bumeng", {"部门"}},
      {"leixing", {"类型"}}};
  for (const std::string& hostile : {kMarkup, kBreakOut, "javascript:zq()"s}) {
    const std::string literal = fmt::format("'{}'", fmt::join(split(hostile, "'"), "''"));
    std::string script = fmt::format(R"(
        UPDATE qsnews SET 审核状态 = 1 WHERE ID = 2;
        UPDATE qsnews SET 反馈内容 = '照办', 反馈时间 = '2009-03-05 08:07:06' WHERE ID = 1;
        UPDATE user SET 用户名 = {0} WHERE 用户名 = '二中';
        UPDATE news SET 附件 = 'upfile/' || {0} WHERE ID = 2;
        INSERT INTO yxfw (允许访问) VALUES ({0});)",
                                     literal);
    for (const auto& [table, names] : columns) {
      for (const auto& name : names) {
        script += fmt::format("UPDATE {0} SET {1} = {2} || {1};", table, name, literal);
      }
    }

    for (SampleRequest sample : sampleRequests()) {
      // A look-up by name must still find its rows.
      for (const auto& [name, value] : parametersOf(sample)) {
        if (std::set{"bm"s, "bumeng"s, "edit_name"s}.contains(name)) value->insert(0, hostile);
      }
      SCOPED_TRACE(describe(sample));
      site.restore();
      site.sql(script);
      Client client = sample.prepare(site.port(), visitor);
      expectHarmless(sample.send(client));
    }
  }
}

std::string className(const ::testing::TestParamInfo<std::string>& visitor) {
  return std::array{"Stranger", "Receiver", "OtherPublisher", "Author", "Administrator"}.at(visitor.index);
}

INSTANTIATE_TEST_SUITE_P(From, HostileText, ::testing::ValuesIn(kVisitors), className);

}  // namespace
}  // namespace vardello::testing
