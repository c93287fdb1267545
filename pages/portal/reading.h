// What every page that gives out a document's content goes through.
#pragma once

#include "runtime/body_cache.h"
#include "runtime/page.h"

namespace vardello {

// Ends the page with a refusal, unless the classified rule admits the visitor.
ReadableDocument requireRightToRead(Page& page, const DocumentSummary& document);

// What becomes of a table that is wider than the room for the body.
enum class WideContent { Scrolls, WidensPage };

// Writes the body, with nothing left in it that could act, in a block that it cannot paint outside of. The
// body itself is not copied into the answer: it is the one that every answer shows of its stored version.
void writeBody(Page& page, const ReadableDocument& document, WideContent wide);

}  // namespace vardello
