// pack_rar ARCHIVE FILE...: stores files, uncompressed, in a RAR archive of the format's version 4.
// The site's home page offers Tindrel as TNDRL.RAR, and Debian's main archive has no program that writes one.

#include <zlib.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

enum class BlockType : std::uint8_t { Archive = 0x73, File = 0x74, End = 0x7b };

constexpr QByteArrayView kSignature("Rar!\x1a\x07\x00", 7);
constexpr std::uint16_t kDataFollows = 0x8000;
constexpr std::uint8_t kMadeOnUnix = 3;  // Makes the attributes a file mode, which keeps the executable bit.
constexpr std::uint8_t kVersionToUnpack = 20;
constexpr std::uint8_t kStored = 0x30;

template <typename Number>
QByteArray field(Number number) {
  QByteArray bytes(sizeof number, '\0');
  qToLittleEndian(number, bytes.data());
  return bytes;
}

std::uint32_t checksum(const QByteArray& bytes) {
  return crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

std::uint32_t dosTime(const QDateTime& moment) {
  const QDate date = moment.date();
  const QTime time = moment.time();
  return (date.year() - 1980) << 25 | date.month() << 21 | date.day() << 16 | time.hour() << 11 |
         time.minute() << 5 | time.second() / 2;
}

QByteArray header(BlockType type, std::uint16_t flags, const QByteArray& fields) {
  constexpr qsizetype kCommonPart = 7;  // Checksum, type, flags and size.
  const QByteArray checked = field(static_cast<std::uint8_t>(type)) + field(flags) +
                             field<std::uint16_t>(kCommonPart + fields.size()) + fields;
  return field<std::uint16_t>(checksum(checked)) + checked;
}

QByteArray storedFile(const QFileInfo& info) {
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + file.fileName().toStdString());
  }
  const QByteArray data = file.readAll();
  const QByteArray name = info.fileName().toUtf8();

  QByteArray fields;
  fields += field<std::uint32_t>(data.size());  // Packed,
  fields += field<std::uint32_t>(data.size());  // and unpacked.
  fields += field(kMadeOnUnix);
  fields += field(checksum(data));
  fields += field(dosTime(info.lastModified()));
  fields += field(kVersionToUnpack);
  fields += field(kStored);
  fields += field<std::uint16_t>(name.size());
  fields += field<std::uint32_t>(info.isExecutable() ? 0100755 : 0100644);
  fields += name;
  return header(BlockType::File, kDataFollows, fields) + data;
}

void pack(const QString& archivePath, const QStringList& paths) {
  QByteArray bytes = kSignature.toByteArray();
  bytes += header(BlockType::Archive, 0, QByteArray(6, '\0'));  // Six reserved bytes.
  for (const QString& path : paths) bytes += storedFile(QFileInfo(path));
  bytes += header(BlockType::End, 0, {});

  QSaveFile archive(archivePath);
  if (!archive.open(QIODevice::WriteOnly) || archive.write(bytes) != bytes.size() || !archive.commit()) {
    throw std::runtime_error("cannot write " + archivePath.toStdString());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    if (argc < 3) throw std::runtime_error("usage: pack_rar ARCHIVE FILE...");
    pack(argv[1], QStringList(argv + 2, argv + argc));
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::cerr << "pack_rar: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
}
