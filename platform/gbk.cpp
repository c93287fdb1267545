#include "platform/gbk.h"

#include <iconv.h>

#include <array>
#include <stdexcept>

#include "platform/text.h"

namespace vardello::gbk {
namespace {

class Decoder {
 public:
  explicit Decoder(const char* characterSet) : converter_(iconv_open("WCHAR_T", characterSet)) {
    if (reinterpret_cast<std::intptr_t>(converter_) == -1) {
      throw std::runtime_error(std::string("iconv does not know ") + characterSet);
    }
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { iconv_close(converter_); }

  // The one character that the code stands for, or 0.
  char32_t character(std::uint16_t code) {
    std::string bytes;
    appendCode(bytes, code);
    wchar_t result = 0;
    char* in = bytes.data();
    char* out = reinterpret_cast<char*>(&result);
    std::size_t inLeft = bytes.size();
    std::size_t outLeft = sizeof result;
    return iconv(converter_, &in, &inLeft, &out, &outLeft) == 0 ? static_cast<char32_t>(result) : 0;
  }

 private:
  iconv_t converter_;
};

struct Tables {
  Tables() {
    Decoder strict("GBK");
    // Browsers also send the two-byte codes that GB18030 added, such as that of the name character 䶮.
    Decoder generous("GB18030");
    const auto learn = [&](std::uint16_t code) {
      const char32_t character = strict.character(code);
      if (character != 0 && character < codes.size()) codes[character] = code;
      characters[code] = character != 0 ? character : generous.character(code);
    };
    learn(0x80);  // the euro sign
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) learn(static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }

  std::array<std::uint16_t, 0x10000> codes{};  // by character
  std::array<char32_t, 0x10000> characters{};  // by code
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

std::optional<std::uint16_t> code(char32_t character) {
  if (character < 0x80) return static_cast<std::uint16_t>(character);
  const auto& codes = tables().codes;
  if (character >= codes.size() || codes[character] == 0) return std::nullopt;
  return codes[character];
}

void appendCode(std::string& bytes, std::uint16_t code) {
  if (code > 0xFF) bytes += static_cast<char>(code >> 8);
  bytes += static_cast<char>(code);
}

std::string decode(std::string_view bytes) {
  const auto& characters = tables().characters;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    char32_t character = lead < 0x80 ? lead : characters[lead];
    if (lead > 0x80 && i + 1 < bytes.size()) {
      character = characters[lead << 8 | static_cast<unsigned char>(bytes[i + 1])];
      if (character != 0) ++i;
    }
    appendCharacter(text, character != 0 ? character : kReplacementCharacter);
  }
  return text;
}

}  // namespace vardello::gbk
