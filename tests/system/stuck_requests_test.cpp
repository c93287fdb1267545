// Requests that the HTTP library's parser can get no further with, and the processors of the server.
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

class StuckRequests : public ::testing::Test {
 protected:
  milliseconds processorTimeOver(std::chrono::seconds time) const {
    const auto before = processorTime(server.id());
    std::this_thread::sleep_for(time);
    return processorTime(server.id()) - before;
  }

  std::string chunkedHead(std::string_view method, std::string_view more = "") const {
    return fmt::format("{} /index.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n{}Transfer-Encoding: chunked\r\n\r\n",
                       method, more);
  }

  TemporaryFolder data;
  ServerProcess server{data.path()};
};

// The connection's memory holds some 24 kB of a request, and each of these has a chunk's line that is longer.
TEST_F(StuckRequests, AreAnsweredAtOnceAndKeepNoThreadBusyWhileOpenOrAfterTheirClientsHaveGone) {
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
  };
  for (const auto& [kind, request] : kCases) {
    SCOPED_TRACE(kind);
    std::vector<Socket> waiting;
    for (std::size_t i = 0; i < kCrowd; ++i) waiting.emplace_back(server.port()).send(request);
    ASSERT_LT(processorTimeOver(kWatched), kQuiet);
    for (Socket& socket : waiting) {
      EXPECT_THAT(socket.receiveAll(), HasSubstr("HTTP/1.1 400 Bad Request\r\n"));
    }

    for (std::size_t i = 0; i < kCrowd; ++i) Socket(server.port()).send(request);
    ASSERT_LT(processorTimeOver(kWatched), kQuiet);
  }
  EXPECT_EQ(server.visitor().get("index.asp").status, 200);
}

// Found by halves: a longer line leaves bytes unread, which show at once that the server reads no more, while
// a shorter one is a line still arriving, which is waited for.
TEST_F(StuckRequests, OneWhoseClientSendsJustWhatFillsTheMemoryIsEndedWithinASecond) {
  const auto line = [&](std::size_t length) { return chunkedHead("POST") + "5;" + std::string(length, 'x'); };
  const auto answeredAtOnce = [&](std::size_t length) {
    Socket socket(server.port());
    socket.send(line(length));
    return socket.hearsWithin(milliseconds(300));
  };
  std::size_t fits = 16'000;
  std::size_t overflows = 32'000;
  ASSERT_FALSE(answeredAtOnce(fits));
  ASSERT_TRUE(answeredAtOnce(overflows));
  while (overflows - fits > 1) {
    const std::size_t middle = (fits + overflows) / 2;
    (answeredAtOnce(middle) ? overflows : fits) = middle;
  }

  Socket filling(server.port());
  const auto before = processorTime(server.id());
  filling.send(line(fits));
  ASSERT_TRUE(filling.hearsWithin(kWatched * 3));
  EXPECT_LT(processorTime(server.id()) - before, kQuiet);
  EXPECT_THAT(filling.receiveAll(), HasSubstr("HTTP/1.1 400 Bad Request\r\n"));
}

}  // namespace
}  // namespace vardello::testing
