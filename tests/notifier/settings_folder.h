#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ostream>

// Lets GoogleTest print a text as a text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tindrel {

// A temporary folder with a place for TNDRL.INI.
class SettingsFolder : public QTemporaryDir {
 public:
  QString settingsPath() const { return filePath("TNDRL.INI"); }

  void writeSettings(const QByteArray& content) const {
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
};

}  // namespace tindrel
