#include <dlfcn.h>
#include <fmt/format.h>
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>

#include "host/http_server.h"
#include "host/settings.h"

namespace vardello {
namespace {

// NOLINTBEGIN(concurrency-mt-unsafe): these run before the first thread starts.

// The library stays loaded for the life of the process.
std::unique_ptr<PageComponent> loadPageComponent(const std::filesystem::path& file) {
  void* const library = dlopen(file.c_str(), RTLD_NOW);
  void* const entry = library != nullptr ? dlsym(library, kPageComponentEntry) : nullptr;
  if (entry == nullptr) throw std::runtime_error(fmt::format("cannot load the pages: {}", dlerror()));
  return std::unique_ptr<PageComponent>(reinterpret_cast<decltype(&createPageComponent)>(entry)());
}

std::optional<std::string> firstPassword() {
  const char* const password = std::getenv("VARDELLO_ADMIN_PASSWORD");
  if (password == nullptr || *password == '\0') return std::nullopt;
  return password;
}

// Left to itself the allocator hands the memory of a long page back to the system after each request, and
// getting it again costs more than writing the page.
void keepWorkingMemory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
}

// NOLINTEND(concurrency-mt-unsafe)

// Threads inherit the mask, so the returned signals reach only whoever waits for them.
sigset_t holdStopSignals() {
  // A client that has gone, or a limit on file size, is to fail one write and not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void say(std::string_view line) {
  fmt::print("{}\n", line);
  std::fflush(stdout);
}

void serve(const std::filesystem::path& data, std::string_view address) {
  const sigset_t stopSignals = holdStopSignals();
  keepWorkingMemory();
  // First, so that a second server started by mistake leaves the first one's data alone.
  Listener listener(address);
  const std::string url = listener.url();

  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const Folders folders{
      .program = program, .site = program / "site", .data = std::filesystem::absolute(data)};
  const SystemClock clock;
  StandardErrorLog log(clock);
  const auto pages = loadPageComponent(program / "KAVO_RT.so");
  Site site(prepareDataFolder(folders), folders, clock, log, *pages);
  for (const auto& line : pages->start(site.server, firstPassword())) say(line);

  const HttpServer server(site, std::move(listener));
  say(fmt::format("Vardello is serving {}", url));
  int received = 0;
  sigwait(&stopSignals, &received);
}

int run(int argc, char** argv) {
  std::string data = "data";
  std::string address = "127.0.0.1:8080";
  CLI::App app("Vardello sends official documents to an organisation's units and tracks who has signed.");
  app.option_defaults()->always_capture_default()->take_last();
  app.add_option("--data", data, "The folder of the settings, the database and the attachments")
      ->type_name("DIR");
  app.add_option("--listen", address, "Where to serve; port 0 takes a free one")->type_name("ADDRESS:PORT");
  app.set_version_flag("--version", "Vardello " VARDELLO_VERSION);
  app.footer(
      "A first start creates the account admin, with the password in VARDELLO_ADMIN_PASSWORD or a random "
      "one.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& answered) {
    return app.exit(answered);
  }
  serve(data, address);
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace vardello

int main(int argc, char** argv) {
  try {
    return vardello::run(argc, argv);
  } catch (const std::exception& error) {
    const std::string line =
        vardello::logLine(vardello::SystemClock().now(), {}, fmt::format("vardello: {}", error.what()));
    std::fprintf(stderr, "%s\n", line.c_str());
    return EXIT_FAILURE;
  }
}
