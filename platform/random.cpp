/*
 * Makes random text by drawing system entropy 32 bytes at a time and dropping bytes that would
 * skew the choice.
 */
#include "platform/random.h"

#include <unistd.h>

#include <array>

#include "platform/failure.h"

namespace vardello {

std::string randomText(std::size_t length, std::string_view alphabet) {
  // Bytes from here on would favour the alphabet's first letters.
  const std::size_t evenLimit = 256 - 256 % alphabet.size();
  std::string text;
  while (text.size() < length) {
    std::array<unsigned char, 32> bytes{};
    if (getentropy(bytes.data(), bytes.size()) != 0) throw Failure::ofSystemCall();
    for (const unsigned char byte : bytes) {
      // With ten letters the limit is 250: bytes 250 to 255 are dropped, and 249 gives index 9.
      if (byte < evenLimit && text.size() < length) text += alphabet[byte % alphabet.size()];
    }
  }
  return text;
}

}  // namespace vardello
