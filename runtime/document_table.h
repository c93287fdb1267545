// The one table of documents. A list is its columns, its measures and its pager.
#pragma once

#include <vector>

#include "records/document_lists.h"
#include "runtime/controls.h"
#include "runtime/pager.h"

namespace vardello {

struct DocumentRow {
  const DocumentSummary& document;
  std::size_t titleCut;
  Day today;
};

// What a column shows of a document.
using Cell = Html (*)(const DocumentRow&);

namespace cell {

Html plainTitle(const DocumentRow& row);
Html markedTitle(const DocumentRow& row);
Html type(const DocumentRow& row);
Html sender(const DocumentRow& row);
Html time(const DocumentRow& row);
Html state(const DocumentRow& row);
Html status(const DocumentRow& row);

}  // namespace cell

struct Column {
  Heading heading;
  Cell cell;
};

struct ListStyle {
  int width;
  std::int64_t pageSize = 10;
  std::size_t titleCut;
  int spaceAbove = 0;
  std::vector<Column> columns;  // the first stands left, the others are centred
  PagerStyle pager;
};

// The six usual columns, as the public pages and as the pages with the menu show them.
ListStyle publicList(PagerStyle pager);
ListStyle signedInList(PagerStyle pager);

// Writes the requested page of a list that is not empty, and its pager.
void showList(Page& page, const DocumentList& list, const ListStyle& style, const Url::Keys& keys = {});

// The type that the request's `lx` and `lb` narrow a list to.
ListFilter requestedFilter(const Request& request);

// Writes the latest documents, of the requested type and of one sender or all; or else says that there are
// none. After a failure the page goes on.
void showLatest(Page& page, const ListStyle& style, const std::optional<std::string>& sender = std::nullopt,
                std::string_view whenEmpty = "没 有 公 文");

inline Url documentUrl(std::int64_t id) { return Url("qtdisp.asp").with("disp_id", id); }
inline Url statusUrl(std::int64_t id) { return Url("qtlooker.asp").with("look_id", id); }

// A link that opens a document in a new window, under a shortened text.
Html documentLink(std::int64_t id, std::string_view text, std::size_t cutLength,
                  std::string_view colour = {});

// A link to who has signed for a document, unless nobody needs to.
Html statusLink(const DocumentSummary& document, std::string_view colour = {});

}  // namespace vardello
