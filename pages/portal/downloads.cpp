// upfile/... and TNDRL.RAR: the files that visitors take away.
#include "pages/handlers.h"
#include "pages/portal/reading.h"
#include "records/attachments.h"

namespace vardello {
namespace {

[[noreturn]] void notFound(Page& page, std::string_view explanation) {
  page.response.status = Response::Status::NotFound;
  page.titleLine("找不到文件");
  page.write("<p>{}</p>\n", explanation);
  Page::endPage();
}

// Ends the page if there is such a file.
void sendIfThere(Page& page, const std::filesystem::path& path) {
  auto file = OpenFile::at(path);
  if (!file) return;
  page.response.status = Response::Status::Ok;
  page.response.sendFile(contentTypeOf(path).value_or("application/octet-stream"), std::move(*file));
  Page::endPage();
}

}  // namespace

void DownloadAttachment::body() {
  // Any answer but the file is a refusal, which "save as" must not store under the file's name. Its pictures
  // and links are named from the site's root.
  response.status = Response::Status::Forbidden;
  response.cacheControl = "private, no-store";
  write("<base href=\"../\">\n");
  conn();
  if (ipDenied) endPage();

  std::optional<std::string> reference;
  if (attachments::referenceTo(session.text(key::up_file_name)) == request.path) reference = request.path;
  for (const DocumentSummary& document : documents::naming(dbConn, request.path)) {
    requireRightToRead(*this, document);
    reference = document.attachment;
  }
  if (const auto path = attachments::pathOf(server.folders.uploads(), reference.value_or(""))) {
    sendIfThere(*this, *path);
  }
  notFound(*this, "该附件不存在或已被删除。");
}

void DownloadNotifier::body() {
  // The operator's own archive, with the site's address filled in, comes before the one that was built.
  sendIfThere(*this, server.folders.data / "TNDRL.RAR");
  sendIfThere(*this, server.folders.program / "TNDRL.RAR");
  notFound(*this, "管理员尚未提供 Tindrel 的下载文件。");
}

}  // namespace vardello
