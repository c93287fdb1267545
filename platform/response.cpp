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
  clearBody();
  addHeader("Location", location);
}

void Response::reserve(std::size_t more) {
  const std::size_t needed = body.size() + more;
  if (needed <= body.capacity()) return;
  // A body that has begun grows by half as much again, so that appending stays quick, and by an eighth over
  // what a large piece needs, so that a page that is mostly one document is not held at twice its size.
  const std::size_t capacity = body.empty() ? needed : needed + std::max(needed / 8, body.capacity() / 2);
  if (room != nullptr) room->hold(capacity);
  body.reserve(capacity);
}

void Response::sendBytes(std::string_view type, std::string bytes) {
  contentType = type;
  body = std::move(bytes);
  shared.clear();
  binary = true;
}

void Response::sendFile(std::string_view type, OpenFile opened) {
  sendBytes(type, "");
  file = std::move(opened);
}

}  // namespace vardello
