// What every page that gives out a document's content goes through.
#pragma once

#include "runtime/page.h"

namespace vardello {

// The document, read once the page has asked for room in its answer for the body that it is to show. So a
// request for a large document that no room can be had for is refused before its body is read, and many
// readers of it at once hold no more of it than the memory allows.
Document wholeToShow(Page& page, std::int64_t id);

// Ends the page with a refusal, unless the classified rule admits the visitor.
void requireRightToRead(Page& page, const DocumentSummary& document);

// What becomes of a table that is wider than the room for the body.
enum class WideContent { Scrolls, WidensPage };

// The body with nothing left in it that could act, in a block that it cannot paint outside of.
Html shownBody(const Document& document, WideContent wide);

}  // namespace vardello
