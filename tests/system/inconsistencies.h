#pragma once

#include "tests/support/test_site.h"

namespace vardello::testing {

// What a change that was stored only in part would leave behind: one line for each such row.
inline std::vector<std::string> inconsistencies(const std::filesystem::path& database) {
  return runSql(database, R"(
      SELECT 'lacks a receipt', ID FROM news
      WHERE (SELECT count(*) FROM qsnews WHERE reid = news.ID) <> length(接收者) - length(replace(接收者, '|', ''));
      SELECT 'lacks its document', ID FROM qsnews WHERE reid NOT IN (SELECT ID FROM news);
      SELECT 'has another password', qsnews.ID FROM qsnews JOIN user USING (用户名) WHERE qsnews.密码 <> user.密码;
      SELECT 'is miscounted', 单位, sum(签收状态 = 1), sum(签收状态 = 0) FROM qsnews GROUP BY 单位
      EXCEPT SELECT 'is miscounted', 单位, qsyes, qsno FROM unit_totals;
      SELECT * FROM pragma_integrity_check WHERE integrity_check <> 'ok')");
}

}  // namespace vardello::testing
