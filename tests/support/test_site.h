#pragma once

#include <atomic>
#include <mutex>

#include "host/http_server.h"
#include "tests/support/matchers.h"
#include "tests/support/temporary_folder.h"

namespace vardello::testing {

// Stands still at 2009-03-05 08:07:06 until a test moves it.
class TestClock final : public Clock {
 public:
  Moment now() const override { return *parseMoment("2009-03-05 08:07:06") + passed_.load(); }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::time_point(passed_.load());
  }
  void advance(std::chrono::seconds time) { passed_ = passed_.load() + time; }

 private:
  std::atomic<std::chrono::seconds> passed_{std::chrono::seconds(0)};
};

// Keeps every entry, as it was given.
class TestLog final : public EventLog {
 public:
  struct Logged {
    Cause cause;
    std::string client;
    std::string entry;
  };

  void record(Cause cause, std::string_view client, std::string_view entry) override {
    const std::lock_guard lock(mutex_);
    logged_.push_back({cause, std::string(client), std::string(entry)});
  }
  std::vector<Logged> logged() const {
    const std::lock_guard lock(mutex_);
    return logged_;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> entries;
    for (const Logged& one : logged()) entries.push_back(one.entry);
    return entries;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Logged> logged_;
};

// A document as the publishing form would post it.
struct Draft {
  Form form() const;

  std::vector<std::string> to = {"一中", "二中"};
  std::string from = "办公室";
  std::string title = "关于开会的通知";
  std::string body = "<p>明天开会。</p>";
  bool classified = false;
  int limitDays = 0;          // as the form offers them, 1 to 5; 0 for no limit
  std::string feedbackHours;  // empty when no feedback is asked
  Form more;                  // takes the place of fields of the same name
};

// The form with these fields in place of its own of the same name.
Form with(Form form, const Form& changes);

// The real server and pages, in this process, on a real database in a temporary folder.
//
// It begins with the types 通知 (1) and 通报 (2), the departments 机关 and 学校, and these accounts, each of
// which signs in under its unit's name with `kPassword`: the publishers 办公室 and 人事科 (机关), and the
// ordinary units 一中, 二中 and 三中 (学校). The super administrator is admin.
class TestSite {
 public:
  static constexpr const char* kPassword = "secret";

  struct Options {
    std::string settings;  // further lines of vardello.ini
    std::string listen = "127.0.0.1:0";
    std::filesystem::path siteFolder = VARDELLO_SITE_FOLDER;
    std::chrono::seconds patience = ClientPatience{}.silence;
    std::chrono::seconds headerPatience = ClientPatience{}.headers;
  };

  TestSite() : TestSite(Options{}) {}
  explicit TestSite(const Options& options);

  int port() const { return port_; }
  const HttpServer& http() const { return *http_; }
  const Server& server() const { return site_->server; }
  BuildLimiter& builds() { return site_->builds; }
  BodyDisk& bodyDisk() { return site_->bodyDisk; }
  SessionStore& sessions() { return site_->sessions; }
  std::filesystem::path uploads() const { return server().folders.uploads(); }

  Client visitor(const std::string& from = "127.0.0.1") const { return Client(port_, from); }
  // Through the sign-in form, with the code of its picture when the picture code is on.
  Client signIn(const std::string& name) const;
  void addAccount(const std::string& unit, const std::string& accountClass = "1",
                  const std::string& department = "学校") const;

  // These go through the site's own pages.
  std::int64_t publish(const Draft& draft = {}) const;
  std::int64_t publish(Client& author, const Draft& draft = {}) const;
  Reply signFor(std::int64_t id, const std::string& unit, const std::string& password = kPassword) const;
  // The same from this visitor, such as one that comes through a proxy.
  static Reply signFor(Client visitor, std::int64_t id, const std::string& unit,
                       const std::string& password = kPassword);
  Reply feedBack(std::int64_t id, const std::string& unit, const std::string& text) const;

  // Runs statements on a connection of its own. Each row comes back as its values joined by "|".
  std::vector<std::string> sql(const std::string& statements) const;

  // Everything in the database, to show that a request changed nothing.
  std::vector<std::string> contents() const;

  TestClock clock;
  TestLog log;

 private:
  TemporaryFolder folder_;
  std::unique_ptr<PageComponent> pages_;
  std::optional<Site> site_;
  int port_ = 0;
  std::optional<HttpServer> http_;
};

// A sign-in form as its visitor sees it: the token that it sends, and the code that its picture shows.
struct SignInForm {
  std::string token;
  std::string code;

  // The fields that the form sends, with the code as typed.
  Form fields(const std::string& name, const std::string& password, const std::string& typed) const;
};

// Opens a sign-in page as `client` and draws the picture of its form, as a browser does, with the client's
// headers for both. Without the picture code, a form without token or code.
SignInForm openSignInForm(Client& client, std::string_view page = "admin.asp");

// The picture of the form with this token, as a click on it asks for it.
Reply redrawPicture(Client& client, std::string_view token);

// The code that a picture of the picture code shows, read off its pixels: "?" for what is no letter.
std::string codeShownIn(const Reply& picture);

// The same as `TestSite::sql`, on any database file.
std::vector<std::string> runSql(const std::filesystem::path& database, const std::string& statements);

// The fixture of most tests.
struct SiteTest : ::testing::Test {
  TestSite site;
};

}  // namespace vardello::testing
