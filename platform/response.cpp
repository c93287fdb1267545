#include "platform/response.h"

#include <fmt/format.h>

#include <algorithm>

namespace vardello {

void Response::addHeader(std::string name, std::string_view value) {
  std::string printable;
  for (const unsigned char byte : value) {
    if (byte >= ' ' && byte <= '~') {
      printable += static_cast<char>(byte);
    } else {
      printable += fmt::format("%{:02X}", byte);
    }
  }
  headers_.emplace_back(std::move(name), std::move(printable));
}

void Response::letOtherSitesFrame() {
  std::erase_if(headers_, [](const auto& header) {
    return std::ranges::any_of(kFramedByOwnPagesOnly, [&](const auto& framing) {
      return header.first == framing.first && header.second == framing.second;
    });
  });
}

void Response::redirect(std::string_view location) {
  status = Status::Found;
  body.clear();
  addHeader("Location", location);
}

void Response::sendBytes(std::string_view type, std::string bytes) {
  contentType = type;
  body = std::move(bytes);
  binary = true;
}

void Response::sendFile(std::string_view type, OpenFile opened) {
  sendBytes(type, "");
  file = std::move(opened);
}

}  // namespace vardello
