#pragma once

#include <QByteArray>
#include <QString>

namespace tindrel {

// Decodes a page of the site. The pages call their character set GB2312 and, like every browser, mean its
// superset GBK. Bytes that form no character become U+FFFD, and decoding goes on behind them.
QString decodeGbk(QByteArray bytes);

}  // namespace tindrel
