// PLOVA_no.asp and zxPLOVA_no.asp: a unit turns off the reminder of a document that has a time limit.
#include "pages/handlers.h"
#include "records/receipts.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"
#include "runtime/window.h"

namespace vardello {
namespace {

void stopReminding(Page& page, const Window& window) {
  (page.*window.connect)();
  if (page.ipDenied) Page::endPage();
  page.requireLevel(Level::SignedIn, window.signInPage);

  const Url back(window.waitingList);
  auto change = page.beginChange();
  const auto receipt =
      receipts::ofUnit(page.dbConn, wholeNumber(page.request.query("look_id")), page.visitor().unit);
  if (!receipt) alertAndGo(page, "本公文您无权设置！", back);
  if (!receipt->terms.limitsSignFor) {
    alertAndGo(page, "本公文没有启用[签收限时]功能，无权设置[取消提示]！", back);
  }
  receipts::stopReminding(change, receipt->id);
  change.commit();
  alertAndGo(page, "本公文[Tindrel]提示，取消成功！", back);
}

}  // namespace

void StopReminding::body() { stopReminding(*this, kBrowserWindow); }

void CompactStopReminding::body() { stopReminding(*this, kNotifierWindow); }

}  // namespace vardello
