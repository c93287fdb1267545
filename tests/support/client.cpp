/*
 * Plays the browser for the tests, over plain sockets to a server on this machine. A Client builds
 * the request text with its cookies and headers, sends it on a new Socket and reads until the
 * server closes; Reply::parse then splits what came, and new cookies are kept for the next
 * request. Text goes out in GBK as from a form, and HTML comes back decoded to UTF-8. Network
 * failures do not throw: they end in a Reply whose status is 0.
 */
#include "tests/support/client.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <span>

#include "platform/gbk.h"
#include "platform/text.h"

namespace vardello::testing {
namespace {

// A server that hangs fails the test instead of hanging it.
constexpr int kPatienceSeconds = 90;

// A signal, such as a fuzzer's alarm, may interrupt a connect whose handshake waits; the handshake goes on,
// and its outcome is read once the socket is writable.
bool connected(int socket, const sockaddr_in& remote) {
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) return true;
  if (errno != EINTR) return false;
  pollfd waiting{.fd = socket, .events = POLLOUT};
  if (TEMP_FAILURE_RETRY(::poll(&waiting, 1, kPatienceSeconds * 1000)) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // The socket also becomes writable when the handshake has failed, so only an SO_ERROR of 0 means
  // that it is connected.
  return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Expects a dotted IPv4 address. Port 0, used for the client's own end, leaves the choice to the
// system.
sockaddr_in endpoint(const std::string& address, int port) {
  sockaddr_in result{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
  inet_pton(AF_INET, address.c_str(), &result.sin_addr);
  return result;
}

// Encodes text as a browser does for a form on a GBK page: 密 becomes the bytes C3 DC, and 𠮷, which
// GBK lacks, becomes the reference &#134071;.
std::string asBrowserSends(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    const std::string_view before = text;
    const char32_t character = takeCharacter(text);
    // The shrinking of the text tells how many bytes the character took; a single byte is passed
    // on unchanged.
    if (before.size() - text.size() == 1) {
      bytes += before.front();
    } else if (const auto code = gbk::code(character)) {
      gbk::appendCode(bytes, *code);
    } else {
      bytes += fmt::format("&#{};", static_cast<std::uint32_t>(character));
    }
  }
  return bytes;
}

}  // namespace

// Yields status 0 as long as the blank line after the headers has not arrived, and receiveReply
// relies on that to go on reading.
Reply Reply::parse(std::string_view received) {
  const auto end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) return {};
  Reply reply;
  const auto lines = split(received.substr(0, end), "\r\n");
  reply.status = static_cast<int>(parseInteger(split(lines.front(), " ").at(1)).value_or(0));
  for (const auto line : std::span(lines).subspan(1)) {
    const auto colon = line.find(':');
    reply.headers.add(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  reply.bytes = received.substr(end + 4);
  // The site's pages are in GBK; a proxy in front may send a page of its own in UTF-8, and say so.
  const std::string type = reply.header("Content-Type");
  // For other types text stays empty, so a test of a download has to look at bytes.
  if (type.starts_with("text/html")) {
    reply.text = type.ends_with("charset=utf-8") ? reply.bytes : gbk::decode(reply.bytes);
  }
  return reply;
}

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  // The style block is long, and the same on every page.
  const auto style = reply.text.find("</style>");
  // Falls back to 0 when there is no style block, because substr throws on a start past the end.
  return out << reply.status << ' ' << reply.header("Location") << '\n'
             << reply.text.substr(style == std::string::npos ? 0 : style);
}

Socket::Socket(int port, const std::string& from)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Bounds each single send and receive. When the time runs out the call fails, and receiveSome
  // returns an empty string.
  const timeval patience{.tv_sec = kPatienceSeconds};
  setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  setsockopt(socket_.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  // The port is chosen on connecting, which lets many short connections reuse ports.
  const int on = 1;
  setsockopt(socket_.get(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  // Binding the near end lets a test appear under different loopback addresses, which the server
  // sees as different clients.
  const sockaddr_in local = endpoint(from, 0);
  const sockaddr_in remote = endpoint("127.0.0.1", port);
  if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      !connected(socket_.get(), remote)) {
    socket_ = FileDescriptor();
  }
}

void Socket::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection that the server has closed would end the test
    // process with SIGPIPE.
    const ssize_t count = TEMP_FAILURE_RETRY(::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
    // Gives up silently, since a server may answer and close before it has read the whole request;
    // the test judges by the reply.
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// An empty string stands for the end of the stream, a timeout and an error alike, and the loops
// below stop on it.
std::string Socket::receiveSome() {
  char block[16384];
  const ssize_t count = TEMP_FAILURE_RETRY(::recv(socket_.get(), block, sizeof block, 0));
  return count > 0 ? std::string(block, static_cast<std::size_t>(count)) : "";
}

std::string Socket::receiveAll() {
  std::string received;
  for (std::string more; !(more = receiveSome()).empty();) received += more;
  return received;
}

// For a connection that stays open: reading stops once the body has the announced length. All that
// has come is parsed again after each block, and bytes beyond the length stay in the reply. If the
// stream ends earlier, the partial answer is dropped and the status is 0.
Reply Socket::receiveReply() {
  std::string received;
  for (std::string more; !(more = receiveSome()).empty();) {
    received += more;
    Reply reply = Reply::parse(received);
    const auto length = parseInteger(reply.header("Content-Length"));
    if (reply.status != 0 && length && reply.bytes.size() >= static_cast<std::size_t>(*length)) return reply;
  }
  return {};
}

// Also true when the server closes the connection, because the end of the stream counts as
// readable.
bool Socket::hearsWithin(std::chrono::milliseconds time) const {
  pollfd waiting{.fd = socket_.get(), .events = POLLIN};
  return TEMP_FAILURE_RETRY(::poll(&waiting, 1, static_cast<int>(time.count()))) == 1;
}

std::string formEncoded(std::string_view text) {
  std::string escaped;
  // Works on the encoded bytes, so 密 gives %C3%DC and a reference has its own & and # escaped. The
  // unsigned type keeps high bytes from reaching isalnum as negative numbers.
  for (const unsigned char byte : asBrowserSends(text)) {
    if (byte < 0x80 && (std::isalnum(byte) != 0 || byte == '_')) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += byte == ' ' ? "+" : fmt::format("%{:02X}", byte);
    }
  }
  return escaped;
}

std::string encodedFields(const Form& form) {
  std::vector<std::string> fields;
  for (const auto& [name, value] : form) fields.push_back(formEncoded(name) + '=' + formEncoded(value));
  return fmt::to_string(fmt::join(fields, "&"));
}

// A delimiter line is two dashes and the boundary, so the content type sent along must name
// "----boundary". The content goes in as it is and must not contain a delimiter line itself.
std::string uploadBody(std::string_view fileName, std::string_view content) {
  return fmt::format(
      "{0}\r\n{1}\"act\"\r\n\r\nupload\r\n"
      "{0}\r\n{1}\"filepath\"\r\n\r\nupfile\r\n"
      "{0}\r\n{1}\"file1\"; filename=\"{2}\"\r\nContent-Type: application/octet-stream\r\n\r\n{3}\r\n"
      "{0}--\r\n",
      "------boundary", "Content-Disposition: form-data; name=", asBrowserSends(fileName), content);
}

Reply Client::get(std::string_view target, const Form& query) {
  return send("GET", query.empty() ? std::string(target) : fmt::format("{}?{}", target, encodedFields(query)),
              "", "");
}

Reply Client::post(std::string_view target, const Form& form) {
  return send("POST", target, "application/x-www-form-urlencoded", encodedFields(form));
}

Reply Client::upload(std::string_view fileName, std::string_view content) {
  return send("POST", kUploadTarget, kUploadType, uploadBody(fileName, content));
}

std::string Client::head(std::string_view method, std::string_view target, std::string_view contentType,
                         std::size_t length) const {
  // A "Host" among the further headers stands for the name under which a browser or a proxy asks.
  const std::string host = headers.contains("Host") ? "" : fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  // Targets are given without the leading slash. The server has to close after its answer, or
  // receiveAll would wait until the timeout.
  std::string text = fmt::format("{} /{} HTTP/1.1\r\n{}Connection: close\r\n", method, target, host);
  std::vector<std::string> pairs;
  for (const auto& [name, value] : cookies) pairs.push_back(fmt::format("{}={}", name, value));
  if (!pairs.empty()) text += fmt::format("Cookie: {}\r\n", fmt::join(pairs, "; "));
  for (const auto& line : cookieLines) text += fmt::format("Cookie: {}\r\n", line);
  for (const auto& [name, value] : headers) text += fmt::format("{}: {}\r\n", name, value);
  const bool saysWhence =
      headers.contains("Origin") || headers.contains("Referer") || headers.contains("Sec-Fetch-Site");
  // Unless a test sets one of these headers itself, the request claims to come from a page of the
  // same site. The Referer repeats a Host set by the test, so that the two agree.
  if (namesTheSite && !saysWhence) {
    const auto named = headers.find("Host");
    text += fmt::format("Referer: http://{}/admin.asp\r\n",
                        named != headers.end() ? named->second : fmt::format("127.0.0.1:{}", port_));
  }
  if (!headers.contains("Accept")) text += "Accept: text/html\r\n";
  // A GET passes no type and gets neither header, while a POST of an empty form still announces a
  // length of 0.
  if (!contentType.empty()) {
    text += fmt::format("Content-Type: {}\r\nContent-Length: {}\r\n", contentType, length);
  }
  return text + "\r\n";
}

Reply Client::send(std::string_view method, std::string_view target, std::string_view contentType,
                   std::string_view body) {
  Socket socket(port_, address);
  socket.send(head(method, target, contentType, body.size()).append(body));
  Reply reply = Reply::parse(socket.receiveAll());
  // Keeps only the name and value before the first semicolon. Path and expiry are ignored, so a
  // cookie goes out with each later request until a new value replaces it.
  for (const auto cookie : reply.headers.all("Set-Cookie")) {
    const auto pair = split(cookie.substr(0, cookie.find(';')), "=");
    cookies[std::string(pair.at(0))] = pair.at(1);
  }
  return reply;
}

}  // namespace vardello::testing
