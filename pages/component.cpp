// The plug-in as the host sees it.
#include <fmt/format.h>

#include "pages/routes.h"
#include "platform/random.h"
#include "platform/text.h"
#include "records/schema.h"
#include "runtime/body_cache.h"
#include "runtime/credentials_box.h"
#include "runtime/md5.h"
#include "runtime/session_keys.h"

namespace vardello {
namespace {

// Makes the database file with its single first account, and returns the lines that tell whoever
// starts the server how to sign in. Throws before anything is created when the given password does
// not fit the form.
std::vector<std::string> createDatabase(const std::filesystem::path& file,
                                        const std::optional<std::string>& firstPassword) {
  // A password that the sign-in form cannot take would lock the only account out.
  if (firstPassword) {
    const std::string typed = trim(*firstPassword);
    // The cut text is shorter than the whole only when the whole goes beyond the limit, so this
    // comparison finds passwords that are too long.
    if (typed.empty() || firstCharacters(typed, kLongestSignInText).size() < typed.size()) {
      throw std::runtime_error(
          fmt::format("VARDELLO_ADMIN_PASSWORD must have 1 to {} characters besides the spaces around it",
                      kLongestSignInText));
    }
  }
  // Without the characters that are easily misread, and short enough for the sign-in form.
  const std::string password = firstPassword.value_or(randomText(16, "abcdefghjkmnpqrstuvwxyz23456789"));
  schema::create(file, {.classText = storedText(AccountClass::SuperAdministrator),
                        .name = "admin",
                        .digest = passwordDigest(password),
                        .unit = "系统管理员",
                        .order = 1});
  // Only the digest goes into the database. A generated password therefore leaves this function in
  // these lines and nowhere else, while one that was given is not repeated.
  return {fmt::format("Created the database {}", file.native()),
          firstPassword ? "Sign in as admin with the password from VARDELLO_ADMIN_PASSWORD."
                        : fmt::format("Sign in as admin with this password, shown only now: {}", password)};
}

class Pages final : public PageComponent {
 public:
  // Has to succeed before `serve` runs, since that dereferences both members without a check. The
  // returned lines are empty when the database was there already.
  std::vector<std::string> start(const Server& server,
                                 const std::optional<std::string>& firstPassword) override {
    const auto& file = server.settings.DatabasePath;
    std::vector<std::string> news;
    try {
      // An existing file is left as it is, so `firstPassword` has an effect only on the very first
      // start.
      if (!std::filesystem::exists(file)) news = createDatabase(file, firstPassword);
      database_.emplace(file);
      Connection connection;
      connection.open(*database_);
      // Checking the schema here makes an unsuitable database stop the start, instead of failing
      // later in some page.
      schema::verify(connection);
    } catch (const std::exception& error) {
      throw std::runtime_error(fmt::format("cannot use the database {}: {}", file.native(), error.what()));
    }
    try {
      // Kept apart from the block above so that the error names the data folder, and not the
      // database.
      passwordGuard_.emplace(server.clock, server.log, PasswordGuard::keyIn(server.folders.data));
    } catch (const std::exception& error) {
      throw std::runtime_error(fmt::format("cannot keep the key of known browsers in {}: {}",
                                           server.folders.data.native(), error.what()));
    }
    return news;
  }

  bool wantsUpload(const Request& request, const Session& session) const override {
    const Route* const route = findRoute(request.path);
    return route != nullptr && route->takesUpload && session.isTrue(key::adminadmin);
  }

  bool shed() override { return documentBodies().shed(); }

  // False means that no route has this path and that nothing was run.
  bool serve(const ObjectContext& context) override {
    const Route* const route = findRoute(context.request.path);
    if (route != nullptr) route->run(context, {*database_, *passwordGuard_}, route->path);
    return route != nullptr;
  }

 private:
  // Both stay empty until `start`, because they need the server's settings, clock, log and
  // folders.
  std::optional<Database> database_;
  std::optional<PasswordGuard> passwordGuard_;
};

}  // namespace
}  // namespace vardello

// The object comes from a plain `new` and nothing here deletes it, so it passes to the caller.
vardello::PageComponent* createPageComponent() { return new vardello::Pages(); }
