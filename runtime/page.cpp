/*
 * Runs a page and keeps its failures inside it. `I_init` runs the page's body through `routine`,
 * which turns an exception into a log entry and an error line; fragments go the same way under
 * numbered names. Ending a page early is a separate signal that passes through every `routine` up
 * to `I_init`.
 */
#include "runtime/page.h"

#include <algorithm>

#include "platform/text.h"

namespace vardello {
namespace {

// "images/GetCode.asp" is imagesgetcode, "Editor/blankpage.asp" is ediblankpage.
std::string pageName(std::string_view path) {
  constexpr std::size_t kLongest = 14;
  path = path.substr(0, path.rfind(".asp"));
  const auto slash = path.find('/');
  std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
  // Without a slash, npos + 1 wraps round to 0 and the whole path is the file's name.
  const std::string_view file = path.substr(slash + 1);
  if (folder.size() + file.size() > kLongest) folder = folder.substr(0, 3);
  return lowerCase(fmt::format("{}{}", folder, file)).substr(0, kLongest);
}

Response::Status statusOf(const Failure& failure) {
  // Asked first, because a full disk is told by its own test and not by the number switched on
  // below.
  if (failure.isDiskFull()) return Response::Status::InsufficientStorage;
  switch (failure.number()) {
    case Failure::kBadValue: return Response::Status::BadRequest;
    case Failure::kNoSuchRow: return Response::Status::NotFound;
    default: return Response::Status::InternalError;
  }
}

}  // namespace

// Two ways to one session: `session` goes through the guard, `visitorSession_` goes round it. The
// guard is handed a page that is still being built and only keeps the reference. `path_` is a
// view, so its text must outlive the page.
Page::Page(const ObjectContext& context, const SiteStores& stores, std::string_view path)
    : guardedSession_(context.session, *this),
      server(context.server),
      session(guardedSession_),
      request(context.request),
      response(context.response),
      passwordGuard(stores.passwordGuard),
      visitorSession_(context.session),
      database_(stores.database),
      path_(path) {}

void Page::I_init() {
  constexpr std::size_t kUsualPageBytes = 32768;
  response.reserve(kUsualPageBytes);
  guardedSession_.keepAlive();
  try {
    routine("I_init", [this] { body(); });
  } catch (const EndPageSignal&) {
    // The answer is complete.
  }
}

// Routines nest, and the inner one traps its own failure: the outer steps go on after it and may
// still return true. Callers that need the result must test what is returned, or a value set by
// the last step.
bool Page::routine(std::string_view name, const std::function<void()>& steps) {
  try {
    steps();
    return true;
  } catch (const Failure& failure) {
    reportFailure(name, failure.number(), failure.what(), failure.what(), failure.line(), statusOf(failure));
  } catch (const std::exception& error) {
    // A library's text may name a path of the server.
    reportFailure(name, Failure::kInternal, error.what(), "内部错误", SourceLine().number,
                  Response::Status::InternalError);
  }
  return false;
}

bool Page::fragment(std::string_view name, const std::function<void()>& steps) {
  // Added before counting, so a first run counts 1 and gets no number. For a fragment "menu" the
  // runs are named "menuI_init", "menuI_init2" and so on.
  fragmentsRun_.push_back(name);
  const auto run = std::ranges::count(fragmentsRun_, name);
  return routine(run == 1 ? fmt::format("{}I_init", name) : fmt::format("{}I_init{}", name, run), steps);
}

void Page::reportFailure(std::string_view routineName, int number, std::string_view logged,
                         std::string_view shown, int line, Response::Status status) {
  // Later failures still write their lines, but the status stays that of the first.
  if (!hasFailed_) response.status = status;
  hasFailed_ = true;
  const std::string where = fmt::format("{}.{}", pageName(path_), routineName);
  // A value that is none, or a row that is not there, is the client's doing, and it may ask for as many.
  const bool clientCaused = status == Response::Status::BadRequest || status == Response::Status::NotFound;
  server.log.record(clientCaused ? EventLog::Cause::kClient : EventLog::Cause::kServer, request.client,
                    fmt::format("{} {} LINE #{} Routine : {}", number, logged, line, where));
  // `shown` may differ from what was logged, and `write` encodes it, so characters such as "<" in
  // a failure's text do not become markup.
  write(" Error {} LINE{} Routine : {}", shown, line, where);
}

}  // namespace vardello
