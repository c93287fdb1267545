// An HTTP client for tests. It talks to the loopback address only.
#pragma once

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/request.h"

namespace vardello::testing {

using Form = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  // Of everything that a server sent before it closed the connection.
  static Reply parse(std::string_view received);

  std::string header(std::string_view name) const { return headers.find(name).value_or(""); }

  int status = 0;  // 0 when no whole answer came
  Fields headers;
  std::string bytes;  // the body as it was sent
  std::string text;   // the same in UTF-8; references such as "&lt;" stay
};

std::ostream& operator<<(std::ostream& out, const Reply& reply);

// One connection, for tests that need to say exactly what goes over it and when.
class Socket {
 public:
  // `from` is any address that begins with 127. Where nobody listens, nothing is sent or received.
  explicit Socket(int port, const std::string& from = "127.0.0.1");

  void send(std::string_view bytes);

  // Waits for the next bytes. None when the connection has ended.
  std::string receiveSome();

  // Until the server closes the connection.
  std::string receiveAll();

  // One whole answer, on a connection that the server keeps open; a reply of status 0 when it closes first.
  Reply receiveReply();

  // Whether bytes come, or the connection ends, within the time; nothing is received.
  bool hearsWithin(std::chrono::milliseconds time) const;

 private:
  FileDescriptor socket_;
};

// The text as a browser sends it from a GBK page: with numeric references for what GBK lacks, and escaped.
// A byte that is no part of a UTF-8 character is sent as it is.
std::string formEncoded(std::string_view text);
std::string encodedFields(const Form& form);

// A visitor who keeps cookies and follows no redirect. A target is a path without its first "/", with a query
// string that is sent as it stands. A copy continues the same session, so each thread can have its own.
class Client {
 public:
  explicit Client(int port, std::string from = "127.0.0.1") : address(std::move(from)), port_(port) {}

  Reply get(std::string_view target, const Form& query = {});
  Reply post(std::string_view target, const Form& form);
  Reply upload(std::string_view fileName, std::string_view content);
  Reply send(std::string_view method, std::string_view target, std::string_view contentType,
             std::string_view body);

  // The line and headers of a request as this visitor would send them.
  std::string head(std::string_view method, std::string_view target, std::string_view contentType,
                   std::size_t length) const;

  std::string address;
  std::map<std::string, std::string> cookies;
  std::vector<std::string>
      cookieLines;  // sent as they stand after the kept cookies, each as a header of its own
  std::map<std::string, std::string> headers;  // further ones, sent with every request
  // As a client that is no browser must, it names the site's sign-in page in Referer, unless `headers` say
  // where the request comes from. Like a browser that follows a link, it asks for a page (`Accept:
  // text/html`) unless `headers` say what it accepts.
  bool namesTheSite = true;

 private:
  int port_;
};

// What the upload form sends, and where.
constexpr std::string_view kUploadType = "multipart/form-data; boundary=----boundary";
constexpr std::string_view kUploadTarget = "upfile.asp?file_name=20090305080706";
std::string uploadBody(std::string_view fileName, std::string_view content);

}  // namespace vardello::testing
