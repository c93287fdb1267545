#pragma once

#include <sys/types.h>

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/client.h"
#include "tests/support/temporary_folder.h"

namespace vardello::testing {

// The built program, running as a process of its own. It is killed with this object, and with the test.
class ServerProcess {
 public:
  struct Options {
    std::string listen = "127.0.0.1:0";
    // Added to the test's own environment. An empty password makes a first start draw one.
    std::map<std::string, std::string> environment = {{"VARDELLO_ADMIN_PASSWORD", "secret"}};
    std::filesystem::path workingFolder = "/";
    std::vector<std::string> arguments;  // further ones
    std::vector<std::string> launcher;   // a command that becomes the program, like {"prlimit", "--fsize=9"}
  };

  // Returns when the program has printed its address, or has ended. Throws when it does neither.
  explicit ServerProcess(const std::filesystem::path& data) : ServerProcess(data, Options{}) {}
  ServerProcess(const std::filesystem::path& data, const Options& options);
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  pid_t id() const { return id_; }
  int port() const { return port_; }  // 0 when it never served
  Client visitor(const std::string& from = "127.0.0.1") const { return Client(port_, from); }

  void signal(int number) const;

  // Waits for the end. As in a shell, a process that a signal ended gives 128 plus the signal's number.
  int exitCode();

  // Signals, and waits for the exit code.
  int stop(int number = SIGTERM);

  // What it has written so far to standard output, and to standard error.
  std::string output() const;
  std::string errors() const;

 private:
  bool hasEnded();

  TemporaryFolder streams_;
  pid_t id_ = 0;
  int port_ = 0;
  std::optional<int> exitCode_;
};

// The database of a data folder on which the program has been started.
std::filesystem::path databaseIn(const std::filesystem::path& data);

}  // namespace vardello::testing
