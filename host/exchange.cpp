#include "host/exchange.h"

#include <fmt/format.h>
#include <poll.h>

#include "host/answer_pieces.h"
#include "host/arriving_requests.h"
#include "host/charset.h"
#include "host/client_address.h"
#include "platform/gbk.h"
#include "platform/text.h"

namespace vardello {
namespace {

using Status = Response::Status;

// A GET or HEAD may carry a body that no page reads: so much of it is read and passed over.
constexpr std::uint64_t kMostPassedOverBytes = 64 << 10;

bool hasLeft(MHD_Connection& connection) {
  pollfd socket{.fd = socketOf(connection), .events = POLLRDHUP};
  return ::poll(&socket, 1, 0) == 1 && clientHasLeft(socket);
}

// Stops a page that is being built when its client has gone, whenever its answer grows. What the building
// takes is bounded by the builds at once, not charged here.
class BuildingRoom final : public AnswerRoom {
 public:
  explicit BuildingRoom(MHD_Connection& connection) : connection_(connection) {}

  void hold(std::size_t) override {
    if (hasLeft(connection_)) throw AnswerStopped{};
  }

 private:
  MHD_Connection& connection_;
};

// A header that names the site or where the request comes from is read as one address; sent twice, it
// would be read as both joined, or as whichever one a reader takes. HTTP/1.1 asks a client to name the site.
bool namesOneSite(const Request& request, std::string_view version) {
  for (const char* name : {"Host", "Referer", "Origin"}) {
    if (request.headers.all(name).size() > 1) return false;
  }
  return version == MHD_HTTP_VERSION_1_0 || request.headers.find("Host");
}

// A proxy that found the body's end elsewhere would pass on a request hidden in it, with a forged address.
bool hasClearLength(const Request& request) {
  const auto lengths = request.headers.all("Content-Length").size();
  return request.headers.find("Transfer-Encoding") ? lengths == 0 : lengths <= 1;
}

// A body of no stated length is refused before any of it is read: no browser sends one, nor does the front
// that the operating guide sets up, which sends every body with its length. Read, its chunks' lines would
// sit in the connection's memory, where a line that fills it leaves the library neither reading on nor
// closing, while it counts the connection as ready.
bool statesItsLength(const Request& request) { return !request.headers.find("Transfer-Encoding"); }

// In the colours and type of the site's message boxes, which need its style sheet. Tindrel's window shows
// 273 pixels of its browser's width, and a narrow browser gets the box in that width.
constexpr std::string_view kRefusalPage = R"(<title>Vardello</title>
<style>
table {{ width: 500px; margin: 100px auto 0 }}
@media (max-width: 400px) {{ table {{ width: 270px; margin: 0 }} }}
</style>
<body style="margin:0;background-color:#B6E9FC;font-family:'宋体';font-size:12px">
<table border="0">
<tr bgcolor="#A0E4FE" height="30"><td align="center" style="color:#ffffff;font-weight:bold">Vardello</td></tr>
<tr bgcolor="#E7F8FF"><td align="center" style="color:#ff0000;font-weight:bold;line-height:18pt;padding:8px;overflow-wrap:anywhere">{}</td></tr>
</table>
</body>
)";

// The name that a visitor asked for, as the refusal may show it: a name holds nothing that markup would read
// as its own, and anything else sent as a name is left out.
std::string shownName(const Request& request) {
  const std::string name = hostOf(request.origin);
  return isHostName(name) ? fmt::format(" [ {} ] ", name) : "";
}

std::string explanation(Status status, const Request& request) {
  switch (status) {
    case Status::NotFound: return "找不到该页面。";
    case Status::TooLarge: return "提交的内容过大。";
    case Status::LengthRequired: return "提交的内容须注明长度。";
    case Status::Busy: return "服务器繁忙，请稍后再试。";
    case Status::MisdirectedRequest:
      return fmt::format(
          "本站点不以{}这个名称提供服务。请管理员把它加入数据文件夹中 vardello.ini 的 HostNames "
          "设置，并重新启动服务器。",
          shownName(request));
    default: return "无法处理该请求。";
  }
}

// A GET or HEAD has no use for a body, but a client may send one all the same, and read no answer before it
// has sent it all, as nginx does: a small one is read and passed over, and the page answers. A larger one is
// refused before it is read, when its length is announced, and else when it grows too large.
bool announcesLargeBody(const Request& request) {
  const auto length = request.headers.find("Content-Length");
  if (!length) return false;
  const auto bytes = parseInteger(*length);
  return !bytes || *bytes < 0 || static_cast<std::uint64_t>(*bytes) > kMostPassedOverBytes;
}

}  // namespace

Exchange::~Exchange() {
  if (build_ == Build::kHeld || (build_ == Build::kWaiting && !site_.builds.withdraw(builder_, *this))) {
    site_.builds.end(builder_);
  }
}

bool Exchange::proceed(std::string_view method, std::string_view version, std::string_view bytes) {
  if (answered_) return true;
  if (!session_) return begin(method, version);
  if (!bytes.empty()) {
    if (!body_) return passOver(bytes.size());
    body_->add(bytes);
    return !body_->isRunaway();
  }
  if (body_ && body_->refusal()) return refuse(*body_->refusal());
  return build();
}

bool Exchange::build() {
  // Woken, it holds its build.
  if (build_ == Build::kWaiting) build_ = Build::kHeld;
  if (build_ == Build::kNone) {
    builder_ = holder();
    switch (site_.builds.ask(builder_, *this)) {
      case BuildLimiter::Turn::kNow: build_ = Build::kHeld; break;
      case BuildLimiter::Turn::kLater:
        build_ = Build::kWaiting;
        MHD_suspend_connection(&connection_);
        if ((waited_.fetch_or(kSuspended) & kWoken) != 0) resume();
        return true;
      case BuildLimiter::Turn::kRefused: return refuse(Status::Busy);
    }
  }
  // Reading the form back from where it waited is work too.
  if (body_) body_->finish();
  const bool answered = body_ && body_->refusal() ? refuse(*body_->refusal()) : answer();
  build_ = Build::kNone;
  site_.builds.end(builder_);
  return answered;
}

void Exchange::wake() {
  if ((waited_.fetch_or(kWoken) & kSuspended) != 0) resume();
}

void Exchange::resume() {
  waited_ = 0;
  MHD_resume_connection(&connection_);
  rouse_(connection_);
}

bool Exchange::begin(std::string_view method, std::string_view version) {
  if (method != "GET" && method != "HEAD" && method != "POST") return refuse(Status::MethodNotAllowed);
  if (!readTarget()) return refuse(Status::BadRequest);
  readHeaders();
  if (!namesOneSite(request_, version) || !hasClearLength(request_)) return refuse(Status::BadRequest);
  if (!statesItsLength(request_)) return refuse(Status::LengthRequired);
  if (!answersTo(request_.origin, site_.server.settings.HostNames)) return refuse(Status::MisdirectedRequest);
  session_.emplace(site_.sessions, request_);
  if (method != "POST") return !announcesLargeBody(request_) || refuse(Status::BadRequest);

  BodyLimits limits{
      .formBytes = session_->belongsToAccount() ? Site::kSignedInFormBytes : Site::kAnonymousFormBytes,
      .fileBytes = site_.server.settings.uploadLimitBytes()};
  if (site_.pages.wantsUpload(request_, *session_)) limits.uploadFolder = site_.server.folders.uploads();
  body_.emplace(connection_, request_, std::move(limits), site_.bodyDisk, holder(),
                site_.server.folders.data);
  return body_->isRefusedAtOnce() ? refuse(*body_->refusal()) : true;
}

bool Exchange::passOver(std::size_t bytes) {
  passedOver_ += bytes;
  return passedOver_ <= kMostPassedOverBytes || refuse(Status::BadRequest);
}

bool Exchange::readTarget() {
  if (!target_.starts_with('/')) return false;
  const std::string_view target = std::string_view(target_).substr(1);
  const auto mark = target.find('?');
  request_.path = lowerCase(decodePath(target.substr(0, mark)));
  if (request_.path.empty()) request_.path = "index.asp";
  return mark == std::string_view::npos || decodeFields(target.substr(mark + 1), request_.queryFields);
}

void Exchange::readHeaders() {
  const auto add = [](void* headers, MHD_ValueKind, const char* name, const char* value) {
    static_cast<Fields*>(headers)->add(name, gbk::decode(value != nullptr ? value : ""));
    return MHD_YES;
  };
  MHD_get_connection_values(&connection_, MHD_HEADER_KIND, add, &request_.headers);

  const auto* const peer = MHD_get_connection_info(&connection_, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  request_.REMOTE_ADDR = addressText(*peer->client_addr);
  const auto& proxies = site_.server.settings.ProxyAddresses;
  warnOfUnlistedProxy(request_.REMOTE_ADDR, request_.headers, proxies, site_.server.log);
  request_.REMOTE_HOST = clientAddress(request_.REMOTE_ADDR, request_.header("X-Forwarded-For"), proxies);
  request_.origin = siteOrigin(request_.headers, isTrustedProxy(request_.REMOTE_ADDR, proxies));
  request_.client = clientOf(request_.REMOTE_HOST);
  if (!isTrustedProxy(request_.REMOTE_HOST, proxies)) client_ = request_.client;
}

std::string Exchange::holder() const {
  return session_ && session_->belongsToAccount() ? "account " + session_->account() : client_;
}

bool Exchange::answer() {
  // A page that its client has left while it waited is not built.
  if (hasLeft(connection_)) return false;
  Response response;
  try {
    BuildingRoom room(connection_);
    response.room = &room;
    const bool found = site_.pages.serve({site_.server, *session_, request_, response}) ||
                       site_.files.serve(request_, response);
    response.room = nullptr;
    if (!found) return refuse(Status::NotFound);
  } catch (const AnswerStopped&) {
    return false;
  }
  session_->addCookies(response);
  return send(std::move(response));
}

bool Exchange::refuse(Status status) {
  Response response;
  response.status = status;
  // A form that was too large is answered as the pages answer a refused form, so that the visitor is taken
  // back to it and can shorten it.
  response.body =
      status == Status::TooLarge
          ? fmt::format("<script language=javascript>{{window.alert('{}');window.history.go(-1);}}</script>",
                        explanation(status, request_))
          : fmt::format(kRefusalPage, explanation(status, request_));
  if (status == Status::MethodNotAllowed) response.addHeader("Allow", "GET, HEAD, POST");
  // What follows a body of no stated length cannot be found, so nothing more is read on the connection.
  if (status == Status::LengthRequired) response.addHeader("Connection", "close");
  return send(std::move(response));
}

bool Exchange::send(Response response) {
  answered_ = true;
  // A slow reader holds on to nothing but the answer, and finds no draft of a refused upload on the disk.
  body_.reset();
  request_ = {};

  std::unique_ptr<MHD_Response, void (*)(MHD_Response*)> reply(nullptr, MHD_destroy_response);
  if (auto& file = response.file) {
    reply.reset(MHD_create_response_from_fd64(file->status.st_size, file->descriptor.get()));
    if (reply) file->descriptor.release();
  } else {
    try {
      reply.reset(AnswerPieces::toResponse(std::make_unique<AnswerPieces>(
          response, site_.server.folders.data, AnswerPieces::Waiting::ofThisThread())));
    } catch (const Failure& failure) {
      site_.server.log.record(EventLog::Cause::kServer, client_,
                              fmt::format("answer dropped: {}", failure.what()));
    }
  }
  if (!reply) return false;

  MHD_add_response_header(reply.get(), "Content-Type", response.contentType.c_str());
  MHD_add_response_header(reply.get(), "Cache-Control", response.cacheControl.c_str());
  MHD_add_response_header(reply.get(), "X-Content-Type-Options", "nosniff");
  for (const auto& [name, value] : response.headers()) {
    MHD_add_response_header(reply.get(), name.c_str(), value.c_str());
  }
  return MHD_queue_response(&connection_, static_cast<unsigned>(response.status), reply.get()) == MHD_YES;
}

}  // namespace vardello
