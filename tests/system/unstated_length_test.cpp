// Requests whose bodies state no length, and the processors of the server.
#include <fmt/format.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/server_process.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using std::chrono::milliseconds;

// The processor time that a process has had so far, its threads' together.
milliseconds processorTime(pid_t process) {
  std::ifstream file(fmt::format("/proc/{}/stat", process));
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // After the name in parentheses, the user and system times are the 12th and 13th fields.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 11; ++i) fields >> field;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

// Far less than a thread that runs on and on takes in the time; a few requests are answered meanwhile.
constexpr auto kQuiet = milliseconds(300);
constexpr auto kWatched = std::chrono::seconds(1);

std::string chunkedHead(std::string_view method, std::string_view more = "") {
  return fmt::format("{} /index.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n{}Transfer-Encoding: chunked\r\n\r\n",
                     method, more);
}

// Each is answered 411 before anything of its body is read, whatever the body holds and whether it ever
// comes: chunks' lines longer than a connection's memory, which once left a thread running on for them, and
// the pauses of a script that streams an upload, which once were taken for such a line.
TEST(UnstatedLengths, AreAnsweredAtOnceAndKeepNoThreadBusy) {
  const TemporaryFolder data;
  ServerProcess server(data.path());
  const auto processorTimeOver = [&](std::chrono::seconds time) {
    const auto before = processorTime(server.id());
    std::this_thread::sleep_for(time);
    return processorTime(server.id()) - before;
  };
  constexpr std::size_t kCrowd = 30;  // from one address
  const std::string endless(30'000, 'x');
  const std::string kept = server.visitor().head("GET", "index.asp", "", 0);
  const struct {
    const char* kind;
    std::string request;
  } kCases[] = {
      {"an extension that never ends", chunkedHead("POST") + "5;" + endless},
      {"a size after thousands of zeros", chunkedHead("POST") + std::string(30'000, '0') + "5\r\n"},
      {"a line after a first chunk", chunkedHead("POST") + "3\r\na=1\r\n5;" + endless},
      {"a GET's body", chunkedHead("GET") + "5;" + endless},
      {"a line after long headers",
       chunkedHead("POST", fmt::format("X-Long: {}\r\n", std::string(20'000, 'h'))) + "5;" +
           std::string(5'000, 'x')},
      {"a second request on a connection kept alive",
       kept.substr(0, kept.find("Connection: close\r\n")) + "\r\n" + chunkedHead("POST") + "5;" + endless},
      {"a form that pauses after its first chunk",
       chunkedHead("POST", "Content-Type: application/x-www-form-urlencoded\r\n") + "3\r\na=1\r\n"},
      {"an upload whose body has not begun", chunkedHead("POST", "Expect: 100-continue\r\n")},
      {"a coding other than chunked",
       "POST /index.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n"},
  };
  for (const auto& [kind, request] : kCases) {
    SCOPED_TRACE(kind);
    std::vector<Socket> waiting;
    for (std::size_t i = 0; i < kCrowd; ++i) waiting.emplace_back(server.port()).send(request);
    for (Socket& socket : waiting) {
      ASSERT_TRUE(socket.hearsWithin(std::chrono::seconds(5)));
      EXPECT_THAT(socket.receiveAll(), HasSubstr("HTTP/1.1 411 Length Required\r\n"));
    }
    // Open and abandoned alike.
    for (std::size_t i = 0; i < kCrowd; ++i) Socket(server.port()).send(request);
    EXPECT_LT(processorTimeOver(kWatched), kQuiet);
  }
  EXPECT_EQ(server.visitor().get("index.asp").status, 200);
}

}  // namespace
}  // namespace vardello::testing
