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
    return {error, std::generic_category().message(error), at};
  }

  static Failure ofMissingRow(SourceLine at = {}) { return {kNoSuchRow, "找不到所需的记录", at}; }

  int number() const { return number_; }
  int line() const { return line_; }

 private:
  int number_;
  int line_;
};

}  // namespace vardello
