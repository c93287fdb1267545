// Editor/*.asp: the rich-text editor, its empty document and its three dialogs. All editing happens in the
// browser, so these are fixed texts for those who may publish.
#include "pages/editor/blank_page.html.h"
#include "pages/editor/colour_dialog.html.h"
#include "pages/editor/editor.html.h"
#include "pages/editor/font_face_dialog.html.h"
#include "pages/editor/font_size_dialog.html.h"
#include "pages/handlers.h"

namespace vardello {
namespace {

void showToPublishers(Page& page, const Html& text) {
  page.requireLevel(Level::Publisher, "../admin.asp");
  page.write("{}", text);
}

}  // namespace

void Editor::body() { showToPublishers(*this, embedded::editor_html); }

void BlankEditingPage::body() { showToPublishers(*this, embedded::blank_page_html); }

void ColourDialog::body() { showToPublishers(*this, embedded::colour_dialog_html); }

void FontFaceDialog::body() { showToPublishers(*this, embedded::font_face_dialog_html); }

void FontSizeDialog::body() { showToPublishers(*this, embedded::font_size_dialog_html); }

}  // namespace vardello
