#include "notifier/gbk.h"

#include <iconv.h>

#include <QScopeGuard>
#include <cstdint>

namespace tindrel {

// Qt knows this character set only where it was built with ICU; iconv knows it everywhere.
QString decodeGbk(QByteArray bytes) {
  iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (reinterpret_cast<std::intptr_t>(converter) == -1) qFatal("iconv cannot read GB18030");
  const auto closeConverter = qScopeGuard([converter] { iconv_close(converter); });

  constexpr qsizetype kMostUtf8BytesPerByte = 3;
  QByteArray utf8(bytes.size() * kMostUtf8BytesPerByte, '\0');
  char* in = bytes.data();
  auto inLeft = static_cast<std::size_t>(bytes.size());

  QString text;
  while (inLeft > 0) {
    char* out = utf8.data();
    auto outLeft = static_cast<std::size_t>(utf8.size());
    iconv(converter, &in, &inLeft, &out, &outLeft);
    text += QString::fromUtf8(utf8.data(), out - utf8.data());
    if (inLeft > 0) {
      text += QChar::ReplacementCharacter;
      ++in;
      --inLeft;
    }
  }
  return text;
}

}  // namespace tindrel
