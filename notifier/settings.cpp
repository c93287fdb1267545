#include "notifier/settings.h"

#include <QFile>
#include <QTextStream>

namespace tindrel {
namespace {

constexpr qsizetype kLongestValue = 254;

bool isName(const QString& text, const QString& name) {
  return text.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString& value) {
  const bool quoted =
      value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
  return quoted ? value.sliced(1, value.size() - 2) : value;
}

}  // namespace

QString readSetting(const QString& section, const QString& key, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};

  QTextStream lines(&file);  // Follows the byte order mark that Notepad may write.
  bool inSection = false;
  while (!lines.atEnd()) {
    const QString line = lines.readLine().trimmed();
    if (line.startsWith('[')) {
      inSection = isName(line.sliced(1).section(']', 0, 0), section);
    } else if (inSection && isName(line.section('=', 0, 0), key)) {
      return unquoted(line.section('=', 1).trimmed()).left(kLongestValue);
    }
  }
  return {};
}

}  // namespace tindrel
