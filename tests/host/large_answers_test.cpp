// Answers larger than the buffer that an answer may keep of its own in memory while its reader reads: one
// that its reader stops taking goes to a file, and the reader gets the same bytes when it reads on.
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "host/answer_pieces.h"
#include "tests/support/own_network.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

// The answers' files that the server holds open, or maps, in the data folder. They have no name, so each is
// seen as deleted.
int answerFilesIn(const std::filesystem::path& folder) {
  const auto isAnswerFile = [&](std::string_view target) {
    return target.starts_with(folder.native() + "/") && target.ends_with(" (deleted)") &&
           target.find('/', folder.native().size() + 1) == std::string_view::npos;
  };
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code gone;
    const std::string target = std::filesystem::read_symlink(entry.path(), gone).native();
    if (!gone && isAnswerFile(target)) ++files;
  }
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto path = line.find(" /");
    if (path != std::string::npos && isAnswerFile(std::string_view(line).substr(path + 1))) ++files;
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
  // Feedback is shown as each unit wrote it, among the page's own parts. It is larger than the kernel's
  // buffers on the loopback take.
  ASSERT_THAT(site.feedBack(id, "一中", "收到"), Alerts("您的反馈已经成功记录，请等待审核！"));
  site.sql(
      "UPDATE qsnews SET 反馈内容 = replace(hex(zeroblob(4000000)), '0', '长') || '。' WHERE 反馈内容 <> ''");
  const std::string feedbackId = site.sql("SELECT ID FROM qsnews WHERE 反馈内容 <> ''").at(0);
  const Client admin = site.signIn("admin");
  const std::filesystem::path data = site.server().folders.data;

  const struct {
    const char* name;
    std::string request;
  } kPages[] = {
      // Its body is shared by every reader, and sent between the page's own parts.
      {"the document page, once the feedback is passed",
       site.visitor().head("GET", fmt::format("qtdisp.asp?disp_id={}", id), "", 0)},
      // It is all its own.
      {"the administrator's correction form", admin.head("GET", "fkedit.asp?ID=" + feedbackId, "", 0)},
  };
  const struct {
    const char* name;
    bool stops;              // until the rest of the answer waits in its file
    std::size_t firstTaken;  // before it stops
  } kReaders[] = {
      {"a reader that takes it at once", false, 0},
      {"a reader that stops before it reads", true, 0},
      {"a reader that stops a third of the way", true, 4'000'000},
  };
  for (const auto& page : kPages) {
    SCOPED_TRACE(page.name);
    site.sql(fmt::format("UPDATE qsnews SET 审核状态 = {} WHERE ID = {}", page.name == kPages[0].name ? 1 : 0,
                         feedbackId));
    std::string whole;  // as the first reader got it
    for (const auto& reader : kReaders) {
      SCOPED_TRACE(reader.name);
      // A small window, so that the kernel's buffers hold little of the answer for a reader that stops.
      FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      const int window = 4096;
      ASSERT_EQ(::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window), 0);
      sockaddr_in server{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(site.port()))};
      server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
      sendAll(socket, page.request);

      std::string answer = receive(socket, reader.firstTaken);
      if (reader.stops) {
        // Once the answer has begun to come, it has been made, however long building it took.
        pollfd begun{.fd = socket.get(), .events = POLLIN};
        ASSERT_EQ(::poll(&begun, 1, 300'000), 1);
        EXPECT_TRUE(soon([&] { return answerFilesIn(data) == 1; }));
      }
      answer += receive(socket, SIZE_MAX);
      ASSERT_THAT(answer, ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
      const std::string body = answer.substr(answer.find("\r\n\r\n"));
      if (whole.empty()) whole = body;
      EXPECT_GT(body.size(), 16'000'000U);  // in GBK
      EXPECT_EQ(body, whole);
      EXPECT_TRUE(soon([&] { return answerFilesIn(data) == 0; }));
    }
  }
}

}  // namespace
}  // namespace vardello::testing
