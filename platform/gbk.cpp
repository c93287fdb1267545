/*
 * Converts between UTF-8 and GBK by lookup in two tables, one by character and one by code. The
 * first call of `tables` fills both through iconv; after that they are only read. `encodeMarkup`
 * copies runs of ASCII whole and looks up the rest a character at a time, while `decode` takes one
 * or two bytes a step.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "platform/text.h"

namespace vardello::gbk {
namespace {

bool isAscii(char byte) { return (byte & 0x80) == 0; }

class Decoder {
 public:
  explicit Decoder(const char* characterSet) : converter_(iconv_open("WCHAR_T", characterSet)) {
    // iconv_open reports failure as -1, not null. Throwing here keeps the destructor from running,
    // so iconv_close never gets that value.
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
    // Only 0 counts: iconv then converted all the input, reversibly. A lone lead byte or an
    // unassigned pair gives -1, and so does a code that needs more than the one wchar_t of room.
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
      // Only the strict converter fills `codes`, so a character known to GB18030 alone is read by
      // `decode` but written by `encodeMarkup` as a numeric reference.
      if (character != 0 && character < codes.size()) codes[character] = code;
      characters[code] = character != 0 ? character : generous.character(code);
    };
    learn(0x80);  // the euro sign
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) learn(static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }

  // Of a character beyond ASCII; 0 when there is none.
  std::uint16_t codeOf(char32_t character) const { return character < codes.size() ? codes[character] : 0; }

  std::array<std::uint16_t, 0x10000> codes{};  // by character
  std::array<char32_t, 0x10000> characters{};  // by code
};

const Tables& tables() {
  // Threads that arrive together wait for the first to build it. If the build throws, the next
  // call tries again.
  static const Tables instance;
  return instance;
}

// Markup is nearly all ASCII, so that is skipped eight bytes at a time.
std::size_t leadingAscii(std::string_view text) {
  std::size_t length = 0;
  for (std::uint64_t eight = 0; length + sizeof eight <= text.size(); length += sizeof eight) {
    std::memcpy(&eight, &text[length], sizeof eight);
    if ((eight & 0x8080'8080'8080'8080) != 0) break;
  }
  while (length < text.size() && isAscii(text[length])) ++length;
  return length;
}

}  // namespace

std::optional<std::uint16_t> code(char32_t character) {
  if (character < 0x80) return static_cast<std::uint16_t>(character);
  const std::uint16_t found = tables().codeOf(character);
  return found != 0 ? std::optional(found) : std::nullopt;
}

std::string encodeMarkup(std::string_view text) {
  const Tables& known = tables();
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    const std::size_t plain = leadingAscii(text);
    bytes.append(text.data(), plain);
    text.remove_prefix(plain);

    // ASCII must not reach `codeOf`, which has no codes for it: a space would come out as a
    // numeric reference.
    while (!text.empty() && !isAscii(text.front())) {
      const char32_t character = takeCharacter(text);
      if (const std::uint16_t found = known.codeOf(character)) {
        appendCode(bytes, found);
      } else {
        bytes.append("&#").append(std::to_string(character)).append(";");
      }
    }
  }
  return bytes;
}

std::string decode(std::string_view bytes) {
  const auto& characters = tables().characters;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead != 0 && lead < 0x80) {
      text += bytes[i];
      continue;
    }
    char32_t character = characters[lead];
    if (lead > 0x80 && i + 1 < bytes.size()) {
      character = characters[lead << 8 | static_cast<unsigned char>(bytes[i + 1])];
      // 0xB0 0xA1 looks up 0xB0A1 and takes both bytes. After 0x81 0x22 the entry is 0, so only
      // 0x81 is replaced and 0x22 is read next.
      if (character != 0) ++i;
    }
    appendCharacter(text, character != 0 ? character : kReplacementCharacter);
  }
  return text;
}

}  // namespace vardello::gbk
