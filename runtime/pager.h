// The one paging rule, and the one bar beneath a paged list.
#pragma once

#include "records/slice.h"
#include "runtime/page.h"

namespace vardello {

// Which page of a list is shown.
struct Paging {
  // `wanted` is the request's `page`. What is no page number gives page 1 and a number beyond the end the
  // last page, except that the page right after a full last page gives page 1.
  Paging(std::string_view wanted, std::int64_t rows, std::int64_t rowsPerPage);

  static std::int64_t pagesFor(std::int64_t rows, std::int64_t rowsPerPage) {
    return (rows + rowsPerPage - 1) / rowsPerPage;
  }

  Slice slice() const { return {(current - 1) * pageSize, pageSize}; }

  std::int64_t total;
  std::int64_t pageSize;
  std::int64_t pages;
  std::int64_t current;
};

// The button beside the box for a page number. Without one there is no box, and no totals either.
enum class GoButton { None, Goto, Go, PostingGoto };

struct PagerStyle {
  std::string_view pageFile;
  bool typeFilter = false;
  Html totalsLead = "共";
  std::string_view counted = "篇公文";
  GoButton go = GoButton::Goto;
  Html tail;
};

// For `PagerStyle::tail`.
Html signInButton();
Html returnButton(std::string_view target);

// Writes the bar. Its links carry `keys` after the page number.
void showpage(Page& page, const Paging& paging, const PagerStyle& style, const Url::Keys& keys = {});

}  // namespace vardello
