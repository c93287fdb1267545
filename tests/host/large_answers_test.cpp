// Answers larger than the buffer that an answer may keep of its own in memory while its reader reads: one
// that its reader stops taking goes to a file, and the reader gets the same bytes when it reads on.
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/answer_pieces.h"
#include "tests/support/own_network.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

// The answers' files that the server holds open in the data folder. They have no name, so each is seen as
// deleted.
int answerFilesIn(const std::filesystem::path& folder) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code gone;
    const std::string target = std::filesystem::read_symlink(entry.path(), gone).native();
    if (!gone && target.starts_with(folder.native() + "/") && target.ends_with(" (deleted)") &&
        target.find('/', folder.native().size() + 1) == std::string::npos) {
      ++files;
    }
  }
  return files;
}

std::string receive(const FileDescriptor& socket, std::size_t most) {
  std::string bytes;
  std::string piece(16 << 10, '\0');
  while (bytes.size() < most) {
    const ssize_t count = ::recv(socket.get(), piece.data(), std::min(piece.size(), most - bytes.size()), 0);
    if (count <= 0) break;
    bytes.append(piece.data(), static_cast<std::size_t>(count));
  }
  return bytes;
}

TEST(LargeAnswers, WaitInAFileForAReaderThatStopsAndReachItWhole) {
  TestSite site;
  const std::int64_t id = site.publish(Draft{.feedbackHours = "24"});
  // Feedback is shown on the document page as each unit wrote it: the page's own part, not a shared one. It
  // is larger than the kernel's buffers on the loopback take.
  ASSERT_THAT(site.feedBack(id, "一中", "收到"), Alerts("您的反馈已经成功记录，请等待审核！"));
  site.sql(
      "UPDATE qsnews SET 反馈内容 = replace(hex(zeroblob(4000000)), '0', '长') || '。', 审核状态 = 1 "
      "WHERE 反馈内容 <> ''");
  const std::string request =
      fmt::format("GET /qtdisp.asp?disp_id={} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", id);
  const std::filesystem::path data = site.server().folders.data;

  const struct {
    const char* name;
    bool stops;              // until the rest of the answer waits in its file
    std::size_t firstTaken;  // before it stops
  } kCases[] = {
      {"a reader that takes it at once", false, 0},
      {"a reader that stops before it reads", true, 0},
      {"a reader that stops a third of the way", true, 4'000'000},
  };
  std::string whole;  // as the first row's reader got it
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // A small window, so that the kernel's buffers hold little of the answer for a reader that stops.
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int window = 4096;
    ASSERT_EQ(::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window), 0);
    sockaddr_in server{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(site.port()))};
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    sendAll(socket, request);

    std::string answer = receive(socket, row.firstTaken);
    if (row.stops) {
      EXPECT_TRUE(soon([&] { return answerFilesIn(data) == 1; }));
    }
    answer += receive(socket, SIZE_MAX);
    const std::string body = answer.substr(answer.find("\r\n\r\n"));
    if (whole.empty()) whole = body;
    EXPECT_GT(body.size(), 16'000'000U);  // in GBK
    EXPECT_EQ(body, whole);
    EXPECT_TRUE(soon([&] { return answerFilesIn(data) == 0; }));
  }
}

}  // namespace
}  // namespace vardello::testing
