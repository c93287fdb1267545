#pragma once

#include <functional>

#include "records/documents.h"
#include "records/slice.h"

namespace vardello {

// A list of documents whose length is known and whose rows are read a page at a time.
struct DocumentList {
  std::int64_t total = 0;
  std::function<std::vector<DocumentSummary>(Reader, Slice)> rows;
};

struct ListFilter {
  std::optional<std::string> typeKey;
  std::optional<std::string> sender;  // compared exactly
};

// The conditions of a search, all of which must hold. Texts are sought anywhere in their column, literally.
struct SearchConditions {
  std::string title;
  std::string typeName;
  std::string sender;
  std::string receiver;
  std::optional<bool> complete;
  std::optional<bool> classified;
  std::optional<bool> limitsSignFor;
  std::optional<bool> asksFeedback;
  std::optional<std::pair<Day, Day>> published;  // both days included
};

namespace lists {

// Pinned documents first, then the newest.
DocumentList latest(Reader db, const ListFilter& filter);

// Those that some unit has still to sign for, newest first.
DocumentList stillOpen(Reader db);

// Those that this unit has not signed for and is still reminded of, newest first. Its length is the waiting
// count.
DocumentList waitingFor(Reader db, const std::string& unit);

// By day of publication and then by number, latest first.
DocumentList found(Reader db, const SearchConditions& conditions);

}  // namespace lists
}  // namespace vardello
