// Editor/*.asp: the rich-text editor, its empty document and its three dialogs. All editing happens in the
// browser, so these are fixed texts for those who may publish.
#include "pages/editor/blank_page.html.h"
#include "pages/editor/colour_dialog.html.h"
#include "pages/editor/editor.html.h"
#include "pages/editor/font_dialog_head.html.h"
#include "pages/editor/font_face_dialog.html.h"
#include "pages/editor/font_size_dialog.html.h"
#include "pages/handlers.h"

namespace vardello {
namespace {

void admitPublishers(Page& page) { page.requireLevel(Level::Publisher, "../admin.asp"); }

void showToPublishers(Page& page, const Html& text) {
  admitPublishers(page);
  page.write("{}", text);
}

void showFontDialog(Page& page, std::string_view title, const Html& panel) {
  admitPublishers(page);
  page.write(R"(<html>
<head>
<title>Vardello >> 编辑器 >> {}</title>
{}</head>
<body>
<center>
{}</center>
</body>
</html>
)",
             title, Html(embedded::font_dialog_head_html), panel);
}

}  // namespace

void Editor::body() { showToPublishers(*this, embedded::editor_html); }

void BlankEditingPage::body() { showToPublishers(*this, embedded::blank_page_html); }

void ColourDialog::body() { showToPublishers(*this, embedded::colour_dialog_html); }

void FontFaceDialog::body() { showFontDialog(*this, "选择字体", embedded::font_face_dialog_html); }

void FontSizeDialog::body() { showFontDialog(*this, "字体大小", embedded::font_size_dialog_html); }

}  // namespace vardello
