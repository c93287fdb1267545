// upfile.asp: keeps an uploaded file, which then waits in the session for its document.
#include "pages/documents/upload_form.h"
#include "pages/handlers.h"
#include "records/attachments.h"
#include "runtime/message_box.h"

namespace vardello {
namespace {

[[noreturn]] void refuseUpload(Page& page, std::string_view reason) {
  refuse(
      page, "添加附件",
      {.reason = "上 传 失 败", .explanation = html("{}", reason), .centred = true, .buttonAction = kGoBack});
}

std::string keep(Page& page, Upload& upload, std::string_view extension) {
  if (upload.failure) throw Failure(*upload.failure);
  upload.draft->flush();
  // The clean-up holds the same right to write, so it never meets a file that no session holds yet.
  const auto change = page.beginChange();
  std::string name = attachments::keep(*upload.draft, extension, page.server.clock.now());
  page.session.set(key::up_file_name, name);
  return name;
}

}  // namespace

void StoreUpload::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);

  auto& upload = request.upload;
  if (!upload) refuseUpload(*this, "请选择要上传的文件，文件不能为空！");
  const auto extension = attachments::acceptedExtension(upload->clientName);
  if (!extension) refuseUpload(*this, fmt::format("只能上传 {} 文件！", attachableKinds()));
  if (upload->size > server.settings.uploadLimitBytes()) {
    response.status = Response::Status::TooLarge;
    refuseUpload(*this, fmt::format("文件过大，附件不能超过 {} MB！", server.settings.uploadLimitMegabytes));
  }

  std::string name;
  if (!routine("I_init", [&] { name = keep(*this, *upload, *extension); })) {
    refuseUpload(*this, "服务器未能保存该文件，请稍后再试或联系管理员！");
  }
  showBox(*this, "添加附件",
          {.mark = "fujian.gif",
           .reason = "上 传 成 功",
           .explanation = html("附件 [{}] 已保存为 {}<br>请关闭本窗口，回到公文页面提交，附件才会加入公文。",
                               upload->clientName, name),
           .centred = true,
           .buttonAction = kCloseWindow});
}

}  // namespace vardello
