#pragma once

#include <QString>

namespace tindrel {

// The value of `key` in `section` of the INI file at `path`, read afresh and cut to 254 characters; empty
// when the file, the section or the key is missing.
//
// The file is read as Windows reads such files: names in any letter case, either kind of line end, the first
// match counts, and blanks and one pair of quotes around the value are dropped. Nothing else in a value is
// special, which is why QSettings will not do: it takes an address with a comma or a semicolon apart.
QString readSetting(const QString& section, const QString& key, const QString& path);

}  // namespace tindrel
