// How a visitor is turned away from another unit's document. Both end the page, unless the visitor may go on.
#pragma once

#include "runtime/page.h"

namespace vardello {

void requireRightToEdit(Page& page, const DocumentSummary& document);
void requireRightToDelete(Page& page, const DocumentSummary& document);

}  // namespace vardello
