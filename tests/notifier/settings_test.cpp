/*
 * Writes one small settings file after another and checks what readSetting() finds for LOGIN in
 * the section TNDRL.
 */
#include "notifier/settings.h"

#include <gtest/gtest.h>

#include "tests/notifier/settings_folder.h"

namespace tindrel {
namespace {

TEST(Settings, AreReadAsWindowsReadsThem) {
  // The longest value that comes back whole. With a "b" after it, the value is cut to these 254
  // letters, not rejected.
  const QByteArray longest(254, 'a');
  const struct {
    const char* what;
    QByteArray file;
    QString value;
  } cases[] = {
      {"Windows line ends", "[TNDRL]\r\nLOGIN=a\r\nPLOVA=b\r\n", "a"},
      {"no last line end", "[TNDRL]\nLOGIN=a", "a"},
      {"letter case and blanks", " [ tndrl ] \n\tLogin = a b \n", "a b"},
      {"quotes", "[TNDRL]\nLOGIN=\"a\"\n", "a"},
      {"a lone quote", "[TNDRL]\nLOGIN=\"\n", "\""},
      {"signs in an address", "[TNDRL]\nLOGIN=http://h/p?a=1,2 ;b=%20#c\n", "http://h/p?a=1,2 ;b=%20#c"},
      {"a comment, then the first of two", "[TNDRL]\n;LOGIN=a\nLOGIN=b\nLOGIN=c\n", "b"},
      {"a comment in GBK", "; \xb5\xc7\xc2\xbc\xd2\xb3\n[TNDRL]\nLOGIN=a\n", "a"},
      {"a byte order mark", "\xef\xbb\xbf[TNDRL]\nLOGIN=a\n", "a"},
      {"the key in other sections only", "LOGIN=a\n[TNDRL]\nLOGIN2=b\n[OTHER]\nLOGIN=c\n", ""},
      {"254 characters", "[TNDRL]\r\nLOGIN=" + longest + "\r\n", longest},
      {"255 characters", "[TNDRL]\r\nLOGIN=" + longest + "b\r\n", longest},
  };
  const SettingsFolder folder;
  // Asked before the first write; a missing file gives the same empty text as a missing key.
  EXPECT_EQ(readSetting("TNDRL", "LOGIN", folder.settingsPath()), "") << "no file";
  for (const auto& [what, file, value] : cases) {
    // Opening for writing empties the file, so nothing of the previous case remains.
    folder.writeSettings(file);
    EXPECT_EQ(readSetting("TNDRL", "LOGIN", folder.settingsPath()), value) << what;
  }
}

}  // namespace
}  // namespace tindrel
