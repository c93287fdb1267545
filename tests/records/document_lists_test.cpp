/*
 * Compares the length that each document list states with the number of rows it returns. Documents
 * are first published through the site, then changed and deleted by plain SQL on the same database
 * file, so that no code of the site can correct the totals on the way. The comparison runs on the
 * empty site, after publishing and after each change, over the latest, open and waiting lists.
 */
#include "records/document_lists.h"

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct ListLengthsTest : SiteTest {
  // The lengths come from totals that triggers keep, the rows from the tables themselves.
  void expectLengthsToMatchRows() {
    Connection db;
    db.open(database);
    const auto check = [&](const DocumentList& list, const std::string& name) {
      EXPECT_EQ(list.total, std::ssize(list.rows(db, {}))) << name;
    };
    using Key = std::optional<std::string>;
    // No key means no filter, while an empty one asks for documents whose type is empty. "a" and
    // "A" are both published, so a total that ignored case where the rows do not would show.
    for (const Key& type : {Key(), Key(""), Key("1"), Key("a"), Key("A")}) {
      for (const Key& sender : {Key(), Key(""), Key("办公室"), Key("人事科")}) {
        check(lists::latest(db, {type, sender}), type.value_or("any") + " from " + sender.value_or("any"));
      }
    }
    check(lists::stillOpen(db), "open");
    for (const char* unit : {"一中", "二中", "三中"}) check(lists::waitingFor(db, unit), unit);
  }

  Database database{site.server().settings.DatabasePath};
};

TEST_F(ListLengthsTest, KnowTheirLengthsAfterEveryKindOfChange) {
  expectLengthsToMatchRows();
  site.publish();
  site.publish({.from = "人事科", .more = {{"LB", "a"}}});
  site.publish({.to = {"一中"}, .more = {{"LB", ""}, {"fs", "1"}}});
  site.publish({.more = {{"LB", "A"}}});
  expectLengthsToMatchRows();

  for (const char* change : {
           "UPDATE qsnews SET 签收状态 = 1 WHERE reid = 1",
           "UPDATE news SET 签收状态 = -1 WHERE ID = 1",
           "UPDATE qsnews SET Tindrel = 1 WHERE 单位 = '二中'",
           "UPDATE qsnews SET 签收状态 = 1 WHERE reid = 2",
           "UPDATE news SET 类别 = '1' WHERE ID = 2",
           "DELETE FROM news WHERE ID IN (1, 4); DELETE FROM qsnews WHERE reid IN (1, 4)",
           "DELETE FROM news; DELETE FROM qsnews",
       }) {
    SCOPED_TRACE(change);
    site.sql(change);
    expectLengthsToMatchRows();
  }
}

}  // namespace
}  // namespace vardello::testing
