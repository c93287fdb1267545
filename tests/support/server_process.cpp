/*
 * Runs the server as a child process, with its output and errors going to files that can be read
 * at any time. The constructor forks it and polls the output for the printed address, from which
 * the port is taken. `exitCode_` is set once the process has been collected, and from then on its
 * id is no longer signalled or waited for.
 */
#include "tests/support/server_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/text.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

std::vector<std::string> commandLine(const std::filesystem::path& data,
                                     const ServerProcess::Options& options) {
  // `env` wants its option before the variables. It then replaces itself with the launcher or the
  // program, so the process id stays the same.
  std::vector<std::string> words = {"env", "--chdir=" + options.workingFolder.native()};
  for (const auto& [name, value] : options.environment) words.emplace_back(name).append("=").append(value);
  words.insert(words.end(), options.launcher.begin(), options.launcher.end());
  words.insert(words.end(), {VARDELLO_PROGRAM, "--data", data.native(), "--listen", options.listen});
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  return words;
}

pid_t start(std::vector<std::string> words, const std::filesystem::path& streams) {
  std::vector<char*> arguments;
  arguments.reserve(words.size() + 1);
  for (auto& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  const FileDescriptor output(::open((streams / "output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const FileDescriptor errors(::open((streams / "errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));

  // The argument list and files are ready before the fork, because the child of a program with
  // several threads must not allocate memory before it runs the new program.
  const pid_t id = ::fork();
  if (id < 0) throw Failure::ofSystemCall();
  // The child goes on below. Its death signal comes when the thread that forked it ends, so that
  // thread has to outlive the server.
  if (id > 0) return id;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::dup2(output.get(), STDOUT_FILENO);
  ::dup2(errors.get(), STDERR_FILENO);
  ::execvp(arguments.front(), arguments.data());
  ::_exit(127);
}

// From the line that ends like "http://127.0.0.1:8080/".
int printedPort(std::string_view output) {
  const auto end = output.find("/\n", output.find("http://"));
  if (end == std::string_view::npos) return 0;
  const auto begin = output.rfind(':', end) + 1;
  return static_cast<int>(parseInteger(output.substr(begin, end - begin)).value_or(0));
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& data, const Options& options)
    : id_(start(commandLine(data, options), streams_.path())) {
  // A server that ends by itself also stops the wait: the port stays 0, nothing is thrown, and a
  // test can examine the exit code.
  if (!waitUntil([&] { return (port_ = printedPort(output())) != 0 || hasEnded(); })) {
    // The destructor does not run when the constructor throws, so the process is ended here.
    stop(SIGKILL);
    throw std::runtime_error("the server printed no address: " + errors());
  }
}

ServerProcess::~ServerProcess() {
  signal(SIGKILL);
  if (!exitCode_) ::waitpid(id_, nullptr, 0);
}

void ServerProcess::signal(int number) const {
  // Once the exit code has been collected, the id may be another process's.
  if (!exitCode_) ::kill(id_, number);
}

bool ServerProcess::hasEnded() {
  if (int status = 0; !exitCode_ && ::waitpid(id_, &status, WNOHANG) == id_) {
    // As a shell reports it: death by SIGKILL, number 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exitCode_.has_value();
}

int ServerProcess::exitCode() {
  if (!waitUntil([&] { return hasEnded(); })) throw std::runtime_error("the server does not end");
  return exitCode_.value_or(-1);
}

int ServerProcess::stop(int number) {
  signal(number);
  return exitCode();
}

std::string ServerProcess::output() const { return readFile(streams_.path() / "output"); }

std::string ServerProcess::errors() const { return readFile(streams_.path() / "errors"); }

std::filesystem::path databaseIn(const std::filesystem::path& data) {
  // The first match is returned and the order is unspecified, so the folder should hold a single
  // .asp file.
  for (const auto& entry : std::filesystem::directory_iterator(data / "Database")) {
    if (entry.path().extension() == ".asp") return entry.path();
  }
  throw std::runtime_error("there is no database in " + data.native());
}

}  // namespace vardello::testing
