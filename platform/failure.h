#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vardello {

// A line of source code. As a default argument it is the line of the call.
struct SourceLine {
  SourceLine(int line = __builtin_LINE()) : number(line) {}
  int number;
};

// Why a step of a page could not be done. The description is shown to the visitor and logged, so it never
// holds a path of the server or a value of the request.
class Failure : public std::runtime_error {
 public:
  // Our own numbers. A failure of the database carries SQLite's, one of the file system the value of errno.
  enum Number { kInternal = 10000, kBadValue, kNoSuchRow };

  Failure(int number, const std::string& description, SourceLine at = {})
      : std::runtime_error(description), number_(number), line_(at.number) {}

  // The failure of the system call that has just set errno.
  static Failure ofSystemCall(SourceLine at = {}) {
    const int error = errno;
    const std::string description = std::generic_category().message(error);
    return meansFullDisk(error) ? ofFullDisk(error, description, at) : Failure(error, description, at);
  }

  // Whether the system's error number says that the disk, or the user's part of it, has no room left.
  static bool meansFullDisk(int systemError) { return systemError == ENOSPC || systemError == EDQUOT; }

  // A step that found no room left on the disk. A client is told so by the answer's status, since the
  // numbers of the database and of the system overlap.
  static Failure ofFullDisk(int number, const std::string& description, SourceLine at = {}) {
    Failure failure(number, description, at);
    failure.diskFull_ = true;
    return failure;
  }

  static Failure ofMissingRow(SourceLine at = {}) { return {kNoSuchRow, "找不到所需的记录", at}; }

  int number() const { return number_; }
  int line() const { return line_; }
  bool isDiskFull() const { return diskFull_; }

 private:
  int number_;
  int line_;
  bool diskFull_ = false;
};

}  // namespace vardello
