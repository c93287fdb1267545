// Decodes arbitrary bytes as a path, as a form and as a list of forwarded addresses.
#include <algorithm>

#include "host/charset.h"
#include "host/client_address.h"
#include "platform/gbk.h"
#include "tests/fuzz/require.h"

namespace vardello::testing {
namespace {

// A browser must find the marks of markup in a page's bytes exactly where the page has put them.
void checkEncoding(std::string_view text) {
  const std::string read = gbk::decode(encodePage(text));
  for (const char mark : {'<', '>', '"', '\'', '\\'})
    require(std::ranges::count(read, mark) == std::ranges::count(text, mark), "encoding keeps the marks");
}

void checkForm(std::string_view bytes) {
  requireCleanText(decodePath(bytes));
  requireCleanText(decodeFormText(bytes));

  Fields fields;
  if (!decodeFields("key=" + std::string(bytes) + "&last=1", fields)) return;
  require(fields.all("last").back() == "1", "no value swallows the next field");
  const std::string_view value = fields.all("key").front();
  requireCleanText(value);
  checkEncoding(value);
}

void checkAddress(const std::string& forwardedFor) {
  const std::vector<std::string> proxies = {"127.0.0.1", "10.0.0.1"};
  require(clientAddress("192.0.2.7", forwardedFor, proxies) == "192.0.2.7", "only a proxy is believed");
  require(clientAddress("127.0.0.1", forwardedFor + ", 192.0.2.7", proxies) == "192.0.2.7",
          "what a client wrote before its own address is not believed");
  requireCleanText(clientAddress("127.0.0.1", forwardedFor, proxies));
  if (const auto address = canonicalAddress(forwardedFor))
    require(canonicalAddress(*address) == address, "an address has one canonical form");
}

}  // namespace
}  // namespace vardello::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vardello::testing::checkForm(bytes);
  vardello::testing::checkEncoding(bytes);
  vardello::testing::checkAddress(vardello::gbk::decode(bytes));
  return 0;
}
