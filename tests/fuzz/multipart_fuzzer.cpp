// Posts multipart forms to the real server in pieces of any size: arbitrary ones, which must do no harm, and
// well-formed ones with arbitrary content, which must arrive unchanged.
#include <fmt/format.h>

#include "host/charset.h"
#include "host/http_server.h"
#include "tests/fuzz/require.h"
#include "tests/support/client.h"
#include "tests/support/temporary_folder.h"

namespace vardello::testing {
namespace {

// The multipart parser belongs to a connection, so it is reached through a page that answers with what it
// got.
class EchoPage final : public PageComponent {
 public:
  std::vector<std::string> start(const Server&, const std::optional<std::string>&) override { return {}; }
  bool wantsUpload(const Request&, const Session&) const override { return true; }

  bool serve(const ObjectContext& context) override {
    std::string echo = context.request.form("a");
    requireCleanText(echo);
    if (const auto& upload = context.request.upload) {
      requireCleanText(upload->clientName);
      const std::string content = readFile(upload->draft->path());
      require(content.size() == upload->size, "an upload has the size that it states");
      echo += '|' + content;
    }
    context.response.sendBytes("application/octet-stream", echo);
    return true;
  }
};

class EchoSite {
 public:
  EchoSite() {
    std::filesystem::create_directory(site_.server.folders.uploads());
    Listener listener("127.0.0.1:0");
    port_ = listener.port;
    http_.emplace(site_, std::move(listener));
  }

  Reply post(std::string_view body, std::size_t pieceSize) const {
    // Tens of thousands of short connections a minute would use up one address's ports while they wait out
    // their close, so each comes from another loopback address.
    ++connections_;
    Socket socket(port_, fmt::format("127.0.{}.{}", connections_ / 250 % 250 + 1, connections_ % 250 + 1));
    socket.send(Client(port_).head("POST", "", kUploadType, body.size()));
    for (std::size_t at = 0; at < body.size(); at += pieceSize) socket.send(body.substr(at, pieceSize));
    Reply reply = Reply::parse(socket.receiveAll());
    const bool answered = reply.status == 200 || reply.status == 400;
    if (!answered) std::fprintf(stderr, "the status was %d\n", reply.status);
    require(answered, "every form is answered");
    require(std::filesystem::is_empty(site_.server.folders.uploads()), "no draft is left");
    return reply;
  }

 private:
  TemporaryFolder folder_;
  SystemClock clock_;
  StandardErrorLog log_;
  EchoPage page_;
  Site site_{Settings(), {.site = folder_.path(), .data = folder_.path()}, clock_, log_, page_};
  int port_ = 0;
  mutable unsigned connections_ = 0;
  std::optional<HttpServer> http_;
};

void check(std::string_view content, std::size_t pieceSize) {
  static const EchoSite site;
  site.post(fmt::format("------boundary\r\n{}", content), pieceSize);

  // A browser picks a boundary that the content does not hold.
  if (content.find("----boundary") != std::string_view::npos) return;
  const std::string form =
      fmt::format("------boundary\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n{}\r\n{}", content,
                  uploadBody("a.doc", content));
  require(site.post(form, pieceSize).bytes == fmt::format("{}|{}", decodeFormText(content), content),
          "a field and a file arrive unchanged");
}

}  // namespace
}  // namespace vardello::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1) vardello::testing::check({reinterpret_cast<const char*>(data) + 1, size - 1}, data[0] + 1U);
  return 0;
}
