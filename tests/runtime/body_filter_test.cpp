/*
 * Feeds stored document bodies to filterBody() and compares the result with the exact markup
 * expected. Ordinary bodies keep their formatting, and tags, attributes, addresses and styles that
 * are not allowed are taken out. Bodies nested too deeply, or that would grow too much when
 * written out, come back as plain text in a single div. Expected strings are spelled out in full,
 * so a change in quoting, escaping or the closing of tags shows up too.
 */
#include "runtime/body_filter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace vardello {
namespace {

struct Case {
  std::string stored;
  std::string shown;
};

void expectShown(std::initializer_list<Case> cases) {
  for (const auto& [stored, shown] : cases) EXPECT_EQ(filterBody(stored), shown) << "stored: " << stored;
}

// "#" in the pattern stands for the number of the repetition.
std::string repeated(std::string_view pattern, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    for (const char c : pattern) c == '#' ? text += std::to_string(i) : text += c;
  }
  return text;
}

// The text is put in as it stands, so callers pass it already escaped. pre-line makes the browser
// show its line breaks.
std::string asPlainText(const std::string& text) {
  return R"(<div style="white-space:pre-line">)" + text + "</div>";
}

TEST(BodyFilter, LeavesWhatTheEditorMakesAsItIs) {
  for (
      const char* body : {
          "",
          R"(<font face="楷体_GB2312" size="5" color="#ff0000"><b><i><u>通知</u></i></b></font><br> 1 &lt; 2)",
          R"x(<div style="text-align:center"><span style="background-color:rgb(255, 255, 0)">一</span></div>)x",
          R"(<blockquote style="margin:0 0 0 40px;border:none"><ol><li>一<ul><li>二</li></ul></li></ol></blockquote>)",
          R"(<a href="https://example.org/?a=1&amp;b=2" target="_blank">一</a><a href="upfile/a:b.doc">二</a>)",
          R"(<img src="images/mi.gif" alt="密"><img src="data:image/png;base64,iVBO+/==" width="20">)",
          "<pre>\n\n  一</pre>",
      }) {
    // These must come back byte for byte. An HTML parser drops the first line break after <pre>,
    // so it has to be written again, and the colon in "upfile/a:b.doc" follows a slash and so does
    // not end a scheme.
    EXPECT_EQ(filterBody(body), body);
  }
}

TEST(BodyFilter, KeepsTheFormattingOfAWordProcessor) {
  // The semicolon inside the quoted font name must not end the declaration, while the mso- style,
  // the class and the conditional comments go. Cells, rows and the tbody that the source leaves
  // open or out are written in full.
  expectShown({
      {"<P class=MsoNormal style='TEXT-INDENT: -21pt;mso-list:l0;\nfont-family:\"仿宋;GB\",serif'>"
       "<![if !supportLists]>1.<![endif]><SPAN lang=EN-US>&nbsp;<o:p></o:p></SPAN></P>",
       "<p style=\"text-indent:-21pt;font-family:&quot;仿宋;GB&quot;,serif\">1.<span "
       "lang=\"EN-US\">\u00a0</span></p>"},
      {"<!--[if gte mso 9]><xml><w:View>Normal</w:View></xml><![endif]--><table border=1><colgroup><col "
       "width=9>"
       "<tr><td rowspan=2 nowrap style='border-top:solid windowtext 1.0pt'>一<td>二</table>",
       R"(<table border="1"><colgroup><col width="9"></colgroup><tbody><tr><td rowspan="2" nowrap="" )"
       R"(style="border-top:solid windowtext 1.0pt">一</td><td>二</td></tr></tbody></table>)"},
  });
}

TEST(BodyFilter, RemovesWhatRunsSubmitsEmbedsOrNames) {
  // Some elements go with their content, such as script, style, iframe and svg; others, such as
  // form and math, lose just their tags. Removing <x> joins "<" and "script>" into what reads as a
  // tag, so text is escaped after the removal. The noscript ends at the first </noscript>, even
  // inside what looks like an attribute, and the img after it is filtered like any other.
  expectShown({
      {"一<script>alert('<b>')</SCRIPT >二<style>td{display:none}</style><!--endprint-->三", "一二三"},
      {"<img src=x onerror=alert(1) srcset=y><b/onclick='a()'>一</b>", R"(<img src="x"><b>一</b>)"},
      {"<form action=//evil>密码<input type=password form=form1><button>好</button></form>", "密码好"},
      {"<iframe src=x>一</iframe><object data=x></object><embed src=x><frameset><frame src=x>", ""},
      {"<base href=//evil><meta name=referrer content=never><link rel=stylesheet href=x><body onload=a()>",
       ""},
      {"<svg><a href=x><text>一</text></a></svg><math href=x><mi>y</mi></math>", "y"},
      {"<img name=form1 id=c1 class=bk picture=7>", "<img>"},
      {"<a href=x rel=noreferrer referrerpolicy=no-referrer ping=y target=t1 download>一</a>",
       R"(<a href="x">一</a>)"},
      {"<b title='<!--endprint-->'>一</b>", "<b title=\"&lt;!--endprint--&gt;\">一</b>"},
      {R"(<b title='"><script>'>&lt;script&gt;<<x>script></b>)",
       R"(<b title="&quot;&gt;&lt;script&gt;">&lt;script&gt;&lt;script&gt;</b>)"},
      {R"(<noscript><p title="</noscript><img src=x onerror=a()>">)", R"(<img src="x">&quot;&gt;)"},
  });
}

TEST(BodyFilter, RemovesAddressesOfOtherSchemes) {
  for (const std::string address :
       {"javascript:a()", " JaVaScRiPt:a()", "java\tscript:a()", "java&#10;script:a()", "&#1;javascript:a()",
        "&#x6a;avascript&colon;a()", "vbscript:a", "file:///C:/a.png", "data:text/html;base64,AAAA",
        "data:image/svg+xml;base64,AAAA", "data:image/png;base64,A\"onerror=\"a()"}) {
    // The attribute goes and the element stays. Character references, leading blanks and control
    // characters, tabs within the scheme and letter case must all be resolved before the scheme is
    // judged.
    expectShown({{fmt::format("<a href='{0}'><img src='{0}'></a>", address), "<a><img></a>"}});
  }
}

TEST(BodyFilter, RemovesStylesThatLoadOrDisplace) {
  for (const std::string style :
       {"position:fixed;top:0;z-index:9", "transform:scale(9)", "box-shadow:0 0 0 99em red",
        "border-image-outset:9em", "background:url(a;b)", "background:URL( \"x\" )", "background:u\\72l(x)",
        "width:expression(a())", "margin:calc(0px - 9em)", "color:rgb(url(x))", "color:red/**/",
        "font-family:\"a\n;position:fixed;\""}) {
    // The leading color:red must survive, so declarations are dropped one by one. In url(a;b) the
    // semicolon does not separate, and in "u\72l" the escape stands for r, which makes it url
    // again.
    expectShown({{"<p style='color:red;" + style + "'></p>", R"(<p style="color:red"></p>)"}});
  }
  // Negative margins become 0 and the rest of the value stays, so -5.4pt turns into 0 beside an
  // unchanged 1pt.
  expectShown({{"<p style='margin:1pt -5.4pt;margin-block:0-9em'></p>",
                R"(<p style="margin:1pt 0;margin-block:0"></p>)"}});
}

TEST(BodyFilter, NeitherEndsNorSwallowsThePage) {
  // Closing tags that match nothing are dropped, open elements are closed at the end, and an
  // unfinished comment or tag takes the rest with it. Where <b> closes around an open <i>, the <i>
  // is closed and opened again after it.
  expectShown({
      {"一</div></td></tr></table></body><td>二", "一二"},
      {"<table><tr><td><a href=x><b>一",
       R"(<table><tbody><tr><td><a href="x"><b>一</b></a></td></tr></tbody></table>)"},
      {"一<!-- 二", "一"},
      {"一<a href='二", "一"},
      {"<textarea>一<plaintext>二<select>三", "一二三"},
      {"<b>一<i>二</b>三</i>", "<b>一<i>二</i></b><i>三</i>"},
      {"<div><p>一<ul><li>二<li>三</ul></div>", "<div><p>一</p><ul><li>二</li><li>三</li></ul></div>"},
      // Trees that a browser would rebuild with a </div> to spare.
      {"<li><div><table><li>一", "<li><div>一<table></table></div></li>"},
      {"<h1><div><h2><table><h3>一", "<h1><div><h2>一<table></table></h2></div></h1>"},
  });
}

TEST(BodyFilter, GivesValidUtf8) {
  // A stray byte and a cut-off sequence give one U+FFFD each. The length 7 is needed because the
  // literal holds a zero byte between two characters of three bytes. Numbers beyond the Unicode
  // range must not wrap round: x800000C8 would otherwise end as xC8. Once <x> is gone, "&" and
  // "#x800000C8;" meet, so the "&" has to be escaped.
  expectShown({
      {"\xff<b>\xe4\xb8</b>", "\ufffd<b>\ufffd</b>"},
      {std::string("一\0二", 7), "一二"},
      {"&#xFFFFFFFF;&#x800000C8;&#xD800;&#99999999999999999999;&#20013&#x;",
       "\ufffd\ufffd\ufffd\ufffd中&amp;#x;"},
      {"&<x>#x800000C8;", "&amp;#x800000C8;"},
  });
}

TEST(BodyFilter, ShowsTheTextOfABodyNestedTooDeeply) {
  for (const char* level : {"<div>", "<b>", "<table><tr><td>", "<a href=#><div>", "<font size=#>",
                            "<b><p></b>", "<span><div></span></div>", "<span><p></span></p>", "<ul><li>"}) {
    // 100,000 levels would exhaust the stack of a filter that called itself for each one. The
    // paragraph still ends its line, the script's text stays out and "<" stays escaped.
    EXPECT_EQ(filterBody("<p>一</p>" + repeated(level, 100'000) + "<script>a()</script>&lt;二"),
              asPlainText("一\n&lt;二"))
        << level;
  }
  // 600 levels are enough for plain text. A new row starts a new line even though no table is open
  // around it.
  EXPECT_EQ(filterBody(repeated("<div>", 600) + "<tr><td>一</td> <td>二<tr><td>三"),
            asPlainText("一 二\n三"));
}

TEST(BodyFilter, ShowsTheTextOfABodyThatWouldSwell) {
  const std::string paragraphs = repeated("<p>一</p>", 5000);
  const std::string text = asPlainText("一" + repeated("\n一", 4999));
  // Unclosed <b> elements are opened again in every later paragraph: 300 in 5000 paragraphs would
  // make 1.5 million tags. Their titles differ because HTML reopens at most three identical ones.
  EXPECT_TRUE(filterBody("<p>" + repeated("<b title=#>", 300) + "</p>" + paragraphs) == text);
  // One element is enough if it is long: 1000 characters of title repeated 5000 times make 5
  // million.
  EXPECT_TRUE(filterBody("<p><b title=" + std::string(1000, 'x') + "></p>" + paragraphs) == text);
}

TEST(BodyFilter, KeepsTheFormattingOfLargeBodies) {
  const std::string picture = R"(<img src="data:image/jpeg;base64,)" + std::string(16 << 20, 'A') + "\">";
  // Size alone, here 16 MiB of picture data, does not lead to plain text. Comparing inside
  // EXPECT_TRUE keeps such strings out of a failure's message.
  EXPECT_TRUE(filterBody(picture) == picture);
  // The unclosed <b> ends with its cell and is not opened again in the next row, so the output
  // grows in step with the input.
  EXPECT_TRUE(filterBody("<table>" + repeated("<tr><td>#<td><b>二</td>", 10'000)) ==
              "<table><tbody>" + repeated("<tr><td>#</td><td><b>二</b></td></tr>", 10'000) +
                  "</tbody></table>");
  EXPECT_TRUE(filterBody(repeated("<p>#", 10'000)) == repeated("<p>#</p>", 10'000));
  // Of 100,000 titles the first one counts, as in HTML, which is the "0" of the first repetition.
  EXPECT_EQ(filterBody("<b" + repeated(" a#=1 title=#", 100'000) + ">一"), R"(<b title="0">一</b>)");
}

}  // namespace
}  // namespace vardello
