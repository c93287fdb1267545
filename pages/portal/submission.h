// What signing for a document and giving feedback have in common. Neither needs a sign-in: the form carries
// the unit's name and password, and the name of the person who acts for it.
#pragma once

#include "records/receipts.h"
#include "runtime/controls.h"
#include "runtime/page.h"
#include "runtime/password_attempt.h"

namespace vardello {

// The browser's tests of the two forms.
Html signForCheck();
Html feedbackCheck();

// Ties a form to its document, whatever else the visitor opens before sending it.
Html documentField(std::int64_t documentId);

// The posted form. Without a document field it is for the document that the session opened last.
Submission postedSubmission(Page& page, std::string_view personField);

// Tells the attempt how the unit's password fared. For a unit that the document does not list, none was
// checked.
void settle(PasswordAttempt& attempt, Outcome outcome);

}  // namespace vardello
