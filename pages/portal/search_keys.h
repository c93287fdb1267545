// The keys of the advanced search, which its form offers and its results read.
#pragma once

#include <string_view>

#include "records/document_lists.h"

namespace vardello {

// Ties a request field to the condition it fills. Through the member pointer, form and results
// loop over the same table, so a key added there appears in both.
struct TextKey {
  std::string_view name;
  std::string_view label;
  std::string SearchConditions::*condition;
};

struct FlagKey {
  std::string_view name;
  std::string_view label;
  std::optional<bool> SearchConditions::*condition;
  // Used by the entries that give no wording of their own, which are the last three of kFlagKeys.
  // Both words serve as options in the form and as text in the alert.
  std::string_view no = "否";
  std::string_view yes = "是";
};

constexpr TextKey kTextKeys[] = {{"lxkey", "公文类型：", &SearchConditions::typeName},
                                 {"dwkey", "发文单位：", &SearchConditions::sender},
                                 {"qskey", "接收单位：", &SearchConditions::receiver}};

constexpr FlagKey kFlagKeys[] = {{"ztkey", "签收状态：", &SearchConditions::complete, "签收中", "签收完毕"},
                                 {"smkey", "是否涉密：", &SearchConditions::classified},
                                 {"xskey", "是否限时：", &SearchConditions::limitsSignFor},
                                 {"fkkey", "是否反馈：", &SearchConditions::asksFeedback}};

}  // namespace vardello
