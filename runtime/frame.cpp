// What stands around every page's content: the style block, the header, the menu and the footer.
#include "runtime/controls.h"
#include "runtime/page.h"
#include "runtime/style.css.h"

namespace vardello {
namespace {

// This opens a table and leaves it open, so whoever writes it must also write the `</table>`. The
// header, the footer, and the menu with the content beside it each get a table of their own from
// it.
const Html kColumn = R"(<table width="1002" border="0" align="center" cellpadding="0" cellspacing="0">)";
const Html kMenuColumn = R"(<table width="140" border="0" align="center" cellpadding="0" cellspacing="0">)";
const Html kLineStrip =
    R"(<table width="1002" height="4" border="0" align="center" cellpadding="0" cellspacing="0" background="images/top_line.jpg">
<tr><td> </td></tr>
</table>)";

// An entry of the menu, which `left` writes only for a visitor who holds its level.
struct MenuEntry {
  Level level;
  const char* page;
  const char* picture;
  const char* label;
};

// Entries are written in this order, and those of a level not held are left out. A visitor who is
// signed in but holds neither higher level sees just the last four.
constexpr MenuEntry kMenu[] = {
    {Level::SuperAdministrator, "config.asp", "ht_qjpz.gif", "全局配置"},
    {Level::SuperAdministrator, "insert_user.asp", "ht_zjyh.gif", "增加用户"},
    {Level::SuperAdministrator, "delete_user.asp", "ht_scyh.gif", "删除用户"},
    {Level::SuperAdministrator, "edit_user.asp", "ht_bjyh.gif", "编辑用户"},
    {Level::SuperAdministrator, "edit_config.asp", "ht_bjjg.gif", "编辑机构"},
    {Level::SuperAdministrator, "edit_type.asp", "ht_type.gif", "编辑类型"},
    {Level::SuperAdministrator, "delete_fujian.asp", "ht_qlfj.gif", "清理附件"},
    {Level::SuperAdministrator, "fkshlist.asp", "ht_fksh.gif", "反馈审核"},
    {Level::Publisher, "add.asp", "ht_tjgw.gif", "添加公文"},
    {Level::Publisher, "editlist.asp", "ht_bjgw.gif", "编辑公文"},
    {Level::SignedIn, "list.asp", "ht_gwlb.gif", "公文列表"},
    {Level::SignedIn, "search_list.asp", "gjss.gif", "高级搜索"},
    {Level::SignedIn, "edit_massage.asp", "ht_xgmm.gif", "修改密码"},
    {Level::SignedIn, "quit.asp", "ht_aqtc.gif", "安全退出"},
};

// "Vardello", and the page's name after it.
Html titled(const Html& name) { return html("Vardello{}{}", when(!name.empty(), " >> "), name); }

}  // namespace

void Page::css() {
  hasStyleBlock = fragment("css", [this] { write("{}", styleBlock(embedded::style_css)); });
}

// The banner is its picture alone. A movie over it would play in no browser of today, and one of them would
// still ask for its file on every page, to give up on it.
void Page::top() {
  fragment("top", [this] {
    write(R"(
<script language='JavaScript' src='images/kwdn.js'></script>
{0}
<table width="1002" height="145" border="0" align="center" cellpadding="0" cellspacing="0" background="images/top.jpg">
<tr><td> </td></tr>
</table>
{0}
)",
          kLineStrip);
  });
}

void Page::bottom() {
  fragment("bottom", [this] {
    // The footer's text goes in as markup, so tags in the setting work as tags.
    write(R"(
{}
<table width="1002" height="80" border="0" background="images/bottom.jpg" align="center" cellpadding="0" cellspacing="0">
<tr><td></td><td width="100%" class="bottom"><div align="center">{}</div></td></tr>
</table>)",
          kLineStrip, Html::trusted(server.settings.FooterText));
  });
}

void Page::left() {
  fragment("left", [this] {
    // `openFrame` calls `left` for every layout but the public one, so a page with a menu asks for
    // a signed-in visitor here.
    requireLevel(Level::SignedIn);
    write(R"(
{}
<tr><td class="unnamed12"><font color="#000000">　</font></td></tr>
<tr class="unnamed12"><td class="unnamed12"><div align="center"><b><font color="#000080">单位：</font><font color="#ff0000">{}</font></b></div></td></tr>
<tr><td width="124" height="10"> </td></tr>
)",
          kMenuColumn, session.text(key::user_name));
    // This is indexed by the number of the level, so its order must be that of `Level`, and a new
    // level needs its place here or the index would run past the end. The first is simply true,
    // since `requireLevel` has already asked for it. The other two are asked once, not again for
    // each entry.
    const bool held[] = {true, holds(Level::Publisher), holds(Level::SuperAdministrator)};
    for (const MenuEntry& entry : kMenu) {
      if (!held[static_cast<int>(entry.level)]) continue;
      write(R"(
<tr class="unnamed14"><td height="30"><div align="center"><a href="{}">{}</a></div></td></tr>
)",
            entry.page, picture(entry.picture, entry.label));
    }
    write(R"(
<tr class="unnamed14"><td class="unnamed12">　</td></tr>
</table>
)");
  });
}

void Page::titleLine(const Html& name) { write("<title>{}</title>\n", titled(name)); }

// The head is left open so that the page can still add styles and scripts to it; `openFrame`
// writes its end. The choice of tags is kept for `openFrame` and `closeFrame`, whose tags must
// match these.
void Page::head(const Html& name, Tags tags) {
  tags_ = tags;
  if (tags == Tags::Capitals) {
    write("<HTML><HEAD><TITLE>{}</TITLE>\n", titled(name));
    return;
  }
  write("<html>\n<head>\n");
  titleLine(name);
}

// Must follow `head`, whose open tag it ends. It keeps the layout and whether there is a form,
// from which `closeFrame` knows what is still open.
void Page::openFrame(Layout layout, const FrameDetails& details) {
  layout_ = layout;
  inForm_ = !details.form.empty();
  // The form opens before the first table, so fields in the header, the menu and the content all
  // belong to it.
  write("{}\n{}{}\n<tr><td{}>\n",
        tags_ == Tags::Capitals ? Html("</HEAD>\n<BODY leftmargin=0 topmargin=0 >") : Html("</head>\n<body>"),
        when(inForm_, html("{}\n", details.form)), kColumn, details.headerCell);
  top();
  write("</td></tr>\n</table>\n");
  if (layout == Layout::Public) return;

  const bool wrapped = layout == Layout::Wrapped || layout == Layout::WrappedCentred;
  const bool twoRows = layout == Layout::TwoRows;
  // With two rows, the menu's cell spans both. The first row then gets only a cell of height 1,
  // and the content goes into the second, beside the same menu.
  write("{}\n<tr><td{} valign=\"top\"{}>\n", kColumn,
        details.menuCell.empty() ? Html(R"( width="140")") : details.menuCell,
        when(twoRows, R"( rowspan="2")"));
  // The wrapped layouts put one more table around the menu, besides the one that `left` opens and
  // closes itself.
  if (wrapped) write("{}\n<tr><td>\n", kMenuColumn);
  left();
  if (wrapped) write("</td></tr>\n</table>\n");
  write("</td>{}<td width=\"850\" valign=\"top\"{}>\n",
        when(twoRows, R"(<td valign="top" height="1"></td></tr><tr>)"),
        when(layout == Layout::WrappedCentred, R"( align="center")"));
}

// Closes in the reverse order of `openFrame`: the content's table, which the public layout never
// opened, and then the form, so the footer stands outside it. What `afterFooter` writes still
// lands in the footer's cell.
void Page::closeFrame(const std::function<void()>& afterFooter) {
  if (layout_ != Layout::Public) write("</td></tr>\n</table>\n");
  if (inForm_) write("</form>\n");
  write("{}\n<tr><td>\n", kColumn);
  bottom();
  if (afterFooter) afterFooter();
  write("</td></tr>\n</table>\n{}\n",
        tags_ == Tags::Capitals ? Html("</BODY></HTML>") : Html("</body>\n</html>"));
}

}  // namespace vardello
