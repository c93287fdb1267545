// images/GetCode.asp: draws a new picture code for the sign-in form whose token the address names, and
// answers with its picture.
#include "pages/handlers.h"
#include "pages/signin/sign_in_codes.h"
#include "platform/random.h"
#include "runtime/window.h"

namespace vardello {
namespace {

constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kCodeLength = 4;

// The glyph file has a block for each letter, last letter first; a block has a piece for each row.
constexpr std::size_t kBlockBytes = 480;
constexpr std::size_t kPieceStep = 32;
constexpr std::size_t kPieceBytes = 30;
constexpr std::size_t kRows = 16;
constexpr std::size_t kRowBytes = 270;

std::string pixels(std::string_view code, const std::string& glyphFile) {
  if (glyphFile.size() < kBlockBytes * kAlphabet.size()) {
    throw Failure(Failure::kBadValue, "验证码字形文件不完整");
  }

  // The last row of a glyph reaches into the block after it, so the buffer is longer than the code.
  std::string buffer = glyphFile.substr(0, (kCodeLength + 2) * kBlockBytes);
  for (std::size_t place = 0; place < kCodeLength; ++place) {
    const std::size_t block = kAlphabet.size() - 1 - kAlphabet.find(code[place]);
    buffer.replace(place * kBlockBytes, kBlockBytes, glyphFile, block * kBlockBytes, kBlockBytes);
  }

  std::string area;
  for (std::size_t row = 0; row < kRows; ++row) {
    area.resize(row * kRowBytes);
    for (std::size_t place = 0; place < kCodeLength; ++place) {
      area.append(buffer, place * kBlockBytes + row * kPieceStep, kPieceBytes);
    }
  }
  return area;
}

}  // namespace

void PictureCode::body() {
  response.cacheControl = "no-cache";
  response.addHeader("Pragma", "no-cache");
  response.expireAtOnce();

  const std::string code = randomText(kCodeLength, kAlphabet.substr(0, kAlphabet.find('z')));
  // The token keeps out whatever cannot read the form. A browser that names the page that asks for the
  // picture must name a sign-in page as well, so that no other page, even one that came by a form's token,
  // changes the code that the form shows.
  if (mayComeFrom({kBrowserWindow.signInPage, kNotifierWindow.signInPage})) {
    keepDrawnCode(sessionForSigningIn(), request.query(kCodeTokenField), code);
  }

  const auto folder = server.folders.site / "images";
  const std::string area = pixels(code, readFile(folder / "body.Fix"));
  response.sendBytes("image/BMP", readFile(folder / "head.fix") + area);
}

}  // namespace vardello
