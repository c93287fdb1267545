// What publishing and editing both take from the request. Whatever the author left out ends the page with an
// alert that leads back to the form; a value that no form sends is a failure.
#pragma once

#include "runtime/page.h"

namespace vardello {

DocumentText postedText(Page& page, std::string title, std::string body, bool bodyIsEmpty);
DocumentOptions postedOptions(Page& page);

// A field that is "0" or "1"; a missing one counts as "0".
bool postedFlag(const Request& request, std::string_view name, SourceLine at = {});

// The upload that waits in the session for its document.
class PendingUpload {
 public:
  explicit PendingUpload(Session& session) : session_(session), name_(session.text(key::up_file_name)) {}

  std::optional<std::string> reference() const;

  // To be called after the commit. An upload that has arrived since keeps waiting.
  void consume();

 private:
  Session& session_;
  std::string name_;
};

}  // namespace vardello
