// What a test expects of a `Reply`.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/client.h"

namespace vardello::testing {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each text that stands between `before` and the next `after`.
std::vector<std::string> between(std::string_view text, std::string_view before, std::string_view after);

// The page as a reader sees it: without tags, scripts and styles, references resolved, and each run of blanks
// (no-break spaces included) as one.
std::string visibleText(const Reply& reply);

// The message of the page's alert reply, or nothing.
std::string alertOf(const Reply& reply);

// The numbers of the documents that the page links to, in order.
std::vector<std::int64_t> listedDocuments(const Reply& reply);

::testing::Matcher<const Reply&> Alerts(const ::testing::Matcher<std::string>& message);
::testing::Matcher<const Reply&> Shows(const std::string& visible);
::testing::Matcher<const Reply&> HasMarkup(const std::string& markup);
::testing::Matcher<const Reply&> RedirectsTo(const std::string& location);

// Where an alert reply leads.
::testing::Matcher<const Reply&> GoesTo(const std::string& target);
::testing::Matcher<const Reply&> GoesBack();

::testing::Matcher<const Reply&> HasErrorLine();

}  // namespace vardello::testing
