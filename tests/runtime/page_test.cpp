// The life cycle of a page, and the pieces that every page is made of.
#include "runtime/page.h"

#include "platform/text.h"
#include "records/name_lists.h"
#include "runtime/numbers.h"
#include "runtime/pager.h"
#include "runtime/replies.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using Steps = std::function<void(Page&)>;

// Its body runs the steps that a test hands over and passes itself to them, so they call the
// page's members from inside I_init.
class ScriptedPage final : public Page {
 public:
  using Page::Page;
  // Must be set before I_init runs the body, because calling an empty std::function throws
  // std::bad_function_call.
  Steps steps;

 private:
  void body() override { steps(*this); }
};

// Runs a page inside the test's own process, without a socket. Session, response and page are new
// for each run, while the request, the database and the guard last for the whole test, so a test
// fills in the request before it calls run.
struct PageRuntime : SiteTest {
  Reply run(const Steps& steps, std::string_view path = "config.asp") {
    VisitorSession session(site.sessions(), "", "");
    Response response;
    // The path gives error lines their name: config.asp becomes "config" in "config.I_init".
    ScriptedPage page({site.server(), session, request, response}, {database, passwordGuard}, path);
    page.steps = steps;
    page.I_init();
    return {.status = static_cast<int>(response.status), .text = response.body};
  }

  // The source line that an error line names.
  static std::string sourceNamedBy(const Reply& reply, const std::string& file) {
    // Lines count from 1 and the split text from 0, hence the - 1. Without an error line, or with
    // a number past the end of the file, at() throws and the test fails.
    const auto number = std::stoul(between(reply.text, " LINE", " ").at(0));
    return std::string(split(readFile(VARDELLO_SOURCE_FOLDER "/" + file), "\n").at(number - 1));
  }

  Request request;
  // Opened from the server's own settings, so what site.sql changes is what the pages run here
  // will read.
  Database database{site.server().settings.DatabasePath};
  PasswordGuard passwordGuard{site.server().clock, site.log, std::string(64, '0')};
};

TEST_F(PageRuntime, TheEndPageSignalEndsThePageFromAnyDepthAndIsNoError) {
  // Each step wraps the one before it, so the signal has to pass through no routine, then one,
  // then two.
  const Steps fromBody = [](Page&) { Page::endPage(); };
  const Steps fromFragment = [&](Page& page) { page.routine("cssI_init", [&] { fromBody(page); }); };
  const Steps fromFunction = [&](Page& page) { page.routine("title", [&] { fromFragment(page); }); };
  for (const Steps& end : {fromBody, fromFragment, fromFunction}) {
    const Reply reply = run([&](Page& page) {
      page.write("before");
      end(page);
      // If a routine caught the signal as it catches a failure, the page would go on and the reply
      // would be "beforeafter".
      page.write("after");
    });
    EXPECT_EQ(reply.text, "before");
  }

  // The menu answers an anonymous visitor with a redirect and ends the page itself, so the step
  // after it must not be reached.
  const Reply menu = run([](Page& page) {
    page.left();
    ADD_FAILURE() << "the menu has let an anonymous visitor go on";
  });
  EXPECT_EQ(menu.status, 302);
  EXPECT_THAT(site.log.entries(), IsEmpty());
}

TEST_F(PageRuntime, AFailureInTheBodyEndsThePageWithTheErrorLine) {
  // The throw stands three lines below, and the error line must name it. Whoever adds or removes a
  // line between the two must change the 3.
  const int line = __LINE__ + 3;
  const Reply reply = run([](Page& page) {
    page.write("before");
    throw Failure(-7, "a < b");
  });
  // The page shows the message escaped, while the log keeps it as it was thrown and puts the
  // failure's number in front.
  EXPECT_EQ(reply.text, fmt::format("before Error a &lt; b LINE{} Routine : config.I_init", line));
  EXPECT_THAT(site.log.entries(),
              ElementsAre(fmt::format("-7 a < b LINE #{} Routine : config.I_init", line)));
}

// A script cannot read the error line, so the status says that a step failed, and whose fault it was. The log
// counts what the client caused, and writes each of the server's own.
TEST_F(PageRuntime, TheFirstErrorLineSetsTheStatusOfItsKind) {
  using Cause = EventLog::Cause;
  request.client = "127.0.0.9";
  const auto systemCall = [](int error) {
    return [error] {
      // The error reaches the failure through errno, so no other call may come between these two
      // statements.
      errno = error;
      throw Failure::ofSystemCall();
    };
  };
  // The causes of the lines that the steps log, and the answer's status.
  const auto runLogging = [&](const Steps& steps) {
    // The log keeps growing through the test, so only the lines past this count belong to this
    // run.
    const auto before = site.log.logged().size();
    const int status = run(steps).status;
    std::vector<Cause> causes;
    const auto logged = site.log.logged();
    for (std::size_t i = before; i < logged.size(); ++i) {
      EXPECT_EQ(logged[i].client, "127.0.0.9") << logged[i].entry;
      causes.push_back(logged[i].cause);
    }
    return std::pair(status, causes);
  };
  const struct {
    const char* kind;
    std::function<void()> failure;
    int status;
    std::vector<Cause> causes;
  } kCases[] = {
      {"none", [] {}, 200, {}},
      {"a value that is none", [] { wholeNumber("x"); }, 400, {Cause::kClient}},
      {"a row that is not there", [] { throw Failure::ofMissingRow(); }, 404, {Cause::kClient}},
      {"a full disk", systemCall(ENOSPC), 507, {Cause::kServer}},
      {"a quota spent", systemCall(EDQUOT), 507, {Cause::kServer}},
      // Its number is SQLite's for a full disk.
      {"a file that may not be written", systemCall(EACCES), 500, {Cause::kServer}},
      {"a library's", [] { throw std::length_error("x"); }, 500, {Cause::kServer}},
  };
  for (const auto& [kind, failure, status, causes] : kCases) {
    EXPECT_EQ(runLogging([&failure = failure](Page&) { failure(); }), std::pair(status, causes)) << kind;
  }
  // Each line keeps its own cause, whatever the status.
  const auto twice = runLogging([](Page& page) {
    page.routine("title", [] { throw Failure::ofMissingRow(); });
    throw std::length_error("x");
  });
  // The routine swallows the first failure and the body then throws the second, so one run logs
  // two causes. The status stays at the 404 of the first and does not become 500.
  EXPECT_EQ(twice, std::pair(404, std::vector{Cause::kClient, Cause::kServer}));

  // As the database meets a disk without room.
  const Reply full = run([](Page& page) {
    page.conn();
    // SQLite does not set this limit below the present size of the database, so asking for 1 page
    // freezes it at the size it has. The next page it needs then fails as on a full disk.
    Reader(page.dbConn).query("PRAGMA max_page_count = 1").next();
    Transaction change(page.dbConn);
    // A name of 65536 bytes cannot fit into the room left on an existing page, as a short one
    // might.
    kDepartments.add(change, std::string(1 << 16, 'x'));
  });
  EXPECT_THAT(full.text, HasSubstr(" Error database or disk is full LINE"));
  EXPECT_EQ(full.status, 507);
}

TEST_F(PageRuntime, AfterAFailureInAFragmentOrAFunctionThePageGoesOn) {
  // Takes away what the two steps below read: the settings row behind connno and the table of
  // types behind the pager's filter.
  site.sql("DELETE FROM config WHERE ID = 1; DROP TABLE leixing");
  const Reply fragment = run([](Page& page) {
    page.connno();
    page.write("|after");
  });
  EXPECT_THAT(fragment.text, ::testing::EndsWith(" Routine : config.connnoI_init|after"));
  // The error line has to lead to the statement that asked for the switch, not to the database
  // code beneath it.
  EXPECT_THAT(sourceNamedBy(fragment, "runtime/gate.cpp"), HasSubstr("Switch::PictureCode"));

  const Reply function = run([](Page& page) {
    page.conn();
    showpage(page, Paging("1", 1, 10), {.typeFilter = true});
    page.write("|after");
  });
  EXPECT_THAT(function.text, ::testing::EndsWith(" Routine : config.showpage|after"));
  EXPECT_THAT(sourceNamedBy(function, "runtime/pager.cpp"), HasSubstr("kDocumentTypes.all"));
}

TEST_F(PageRuntime, EachRunOfAFragmentInOnePageHasANameOfItsOwnAndAFunctionKeepsItsName) {
  const Reply reply = run(
      [](Page& page) {
        const auto fail = [] { throw Failure(-7, "x"); };
        page.css();  // as the document list writes the style block, and its reminder panel writes it again
        // The good run above counts too, so css fails here as its second run and later as its
        // third. This is top's first run, which gets no number. Names given to routine stay as
        // they are.
        for (const char* name : {"css", "top"}) page.fragment(name, fail);
        page.routine("title", fail);
        page.fragment("css", fail);
        page.routine("title", fail);
        // Gives the last name the blank after it that between() looks for.
        page.write(" ");
      },
      "list.asp");
  EXPECT_THAT(
      between(reply.text, " Routine : ", " "),
      ElementsAre("list.cssI_init2", "list.topI_init", "list.title", "list.cssI_init3", "list.title"));
}

TEST_F(PageRuntime, TheErrorLineShortensThePagesNameAndHidesALibrarysText) {
  // Capitals become small and the slash goes. Both dele_user_doing and the joined editorblankpage
  // have 15 characters: the first loses its last letter, the second shortens its folder to "edi".
  const std::pair<const char*, std::string> names[] = {{"Print.asp", "print"},
                                                       {"images/GetCode.asp", "imagesgetcode"},
                                                       {"Editor/Editor.asp", "editoreditor"},
                                                       {"Editor/blankpage.asp", "ediblankpage"},
                                                       {"dele_user_doing.asp", "dele_user_doin"}};
  for (const auto& [path, name] : names) {
    // The text of a Failure is shown to the visitor, but that of any other exception may hold a
    // path of the server, so only the place is named.
    EXPECT_THAT(run([](Page&) { throw std::runtime_error("/srv/data"); }, path).text,
                AllOf(::testing::EndsWith(" Routine : " + name + ".I_init"), Not(HasSubstr("/srv"))));
  }
}

TEST_F(PageRuntime, AReplyKeepsItsValuesInsideTheirStrings) {
  const Reply reply =
      run([](Page& page) { alertAndGo(page, "'</script>\\\n𠮷", Url("a.asp").with("b", "一'&")); });
  EXPECT_EQ(reply.text, R"(<script language=javascript>{window.alert('\u0027\u003C/script\u003E\u005C\n)"
                        R"(\uD842\uDFB7');window.location.href='a.asp?b=%D2%BB%27%26';}</script>)");
}

TEST_F(PageRuntime, ThePagerLinksOnlyToPagesThatExist) {
  // At 10 rows a page, 25 rows and 21 rows both make 3 pages. A wanted page past the end becomes
  // the last, as 9 of 2 becomes 2, and an empty, unreadable or negative one becomes 1. Links come
  // in the order first, previous, next, last: page 2 of 3 gives 1, 1, 3, 3, and page 1 has only
  // the last two.
  const struct {
    const char* wanted;
    int rows;
    const char* position;
    std::vector<std::string> links;
  } cases[] = {{"", 25, "1/3页", {"2", "3"}},  {"2", 25, "2/3页", {"1", "1", "3", "3"}},
               {"3", 21, "3/3页", {"1", "2"}}, {"9", 20, "2/2页", {"1", "1"}},
               {"x", 10, "1/1页", {}},         {"-1", 20, "1/2页", {"2", "2"}}};
  for (const auto& expected : cases) {
    const Reply bar = run([&](Page& page) {
      showpage(page, Paging(expected.wanted, expected.rows, 10), {.pageFile = "list.asp"}, {{"lb", "2"}});
    });
    EXPECT_THAT(bar, Shows(fmt::format("首页 上一页 下一页 尾页 页次：{} 共{}篇公文 10篇公文/页",
                                       expected.position, expected.rows)));
    EXPECT_EQ(between(bar.text, "href=\"list.asp?page=", "&amp;lb=2\""), expected.links) << bar;
  }
}

TEST_F(PageRuntime, ThePagersFilterOffersEveryTypeAndMarksTheChosenOne) {
  // The pager takes the chosen type from the request and not from its arguments, so the field has
  // to be there before the run.
  request.queryFields.add("lxname", "通报");
  const Reply bar = run([](Page& page) {
    page.conn();
    showpage(page, Paging("", 1, 10), {.typeFilter = true});
  });
  EXPECT_THAT(between(bar.text, "<option value=", "</option>"),
              ElementsAre(R"("?lb=&amp;lx=&amp;lxname=%C8%AB%B2%BF%C0%E0%D0%CD">全部类型)",
                          R"("?lb=1&amp;lx=true&amp;lxname=%CD%A8%D6%AA">通知)",
                          R"("?lb=2&amp;lx=true&amp;lxname=%CD%A8%B1%A8" selected>通报)"));
}

TEST(Frame, ShowsTheMenuOfTheVisitorsLevelAndTheOperatorsFooter) {
  // Has markup and more than 500 characters, to show that the setting reaches the page whole and
  // unescaped.
  const std::string footer = "<a href=\"/\">教育局</a> ; " + std::string(500, 'x');
  const TestSite site({.settings = "FooterText = " + footer + "\n"});
  // Ordered so that the menu of each level is the tail of this list: admin gets all 14 entries,
  // 办公室 the last 6, from "add" on, and 一中 the last 4, from "list" on. An entry added here changes
  // the counts below.
  const std::vector<std::string> all = {
      "config",   "insert_user", "delete_user", "edit_user", "edit_config", "edit_type",    "delete_fujian",
      "fkshlist", "add",         "editlist",    "list",      "search_list", "edit_massage", "quit"};
  for (const auto& [account, entries] : {std::pair("admin", 14), {"办公室", 6}, {"一中", 4}}) {
    const Reply page = site.signIn(account).get("edit_massage.asp");
    EXPECT_EQ(between(page.text, "height=\"30\"><div align=\"center\"><a href=\"", ".asp"),
              std::vector(all.end() - entries, all.end()));
    EXPECT_THAT(page.text, AllOf(::testing::StartsWith("<style type=\"text/css\">\r\n<!--\r\nbody {"),
                                 HasSubstr("}\r\n--></style><html>"), HasSubstr(footer)));
  }
}

}  // namespace
}  // namespace vardello::testing
