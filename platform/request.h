#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/file.h"

namespace vardello {

// Named texts in the order in which they came. Names match without regard to case.
class Fields {
 public:
  void add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
  std::size_t size() const { return entries_.size(); }

  // The field's values joined by ", ", or nothing when it was not sent.
  std::optional<std::string> find(std::string_view name) const;

  // The field's values one by one.
  std::vector<std::string_view> all(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The file sent with a form. The host has written it into the upload folder as it arrived.
struct Upload {
  std::string clientName;  // as on the sender's computer: outside input, never a path for us
  std::uint64_t size = 0;
  std::unique_ptr<DraftFile> draft;  // absent when the file is over the upload limit or could not be written
  std::optional<Failure> failure;    // why it could not be written
};

// What the visitor sent, as valid UTF-8. Whatever is missing reads as the empty text.
struct Request {
  std::string query(std::string_view name) const { return queryFields.find(name).value_or(""); }
  std::string form(std::string_view name) const { return formFields.find(name).value_or(""); }
  std::string header(std::string_view name) const { return headers.find(name).value_or(""); }

  // Every value of the cookie in the order sent, from each Cookie header.
  std::vector<std::string> cookies(std::string_view name) const;

  // From the query string, or else from the form.
  std::string value(std::string_view name) const { return fieldsWith(name).find(name).value_or(""); }
  std::vector<std::string_view> values(std::string_view name) const { return fieldsWith(name).all(name); }

  std::string path;  // decoded and in lower case, without the first "/"
  Fields queryFields;
  Fields formFields;
  Fields headers;
  std::string REMOTE_ADDR;  // the other end of the connection
  std::string REMOTE_HOST;  // the client's address: the same, unless the other end is a trusted proxy
  std::string client;       // whose failures the log counts: REMOTE_HOST, or for IPv6 its /48
  std::string origin;       // this site as the visitor's browser names it, written as `originOf` writes it
  std::optional<Upload> upload;

 private:
  const Fields& fieldsWith(std::string_view name) const {
    return queryFields.all(name).empty() ? formFields : queryFields;
  }
};

// The scheme, host and port of an address such as "HTTP://Office.test:80/list.asp?page=2", in the one form
// that browsers compare: "http://office.test". Empty when the text names no scheme and host.
std::string originOf(std::string_view address);

}  // namespace vardello
