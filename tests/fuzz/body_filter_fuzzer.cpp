// Filters arbitrary bodies, reads each result back as part of a page, and aborts on anything unsafe.
// Its checks share no code with the filter.

#include <gumbo.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "runtime/body_filter.h"

namespace {

// lists() looks for a word with a space on each side, so these lists keep one space between words
// and one at both ends. Without the outer spaces the first and last words would never be found.
constexpr std::string_view kElements =
    " a abbr acronym address article aside b bdi bdo big blockquote br caption center cite code col colgroup"
    " dd del dfn div dl dt em figcaption figure font footer h1 h2 h3 h4 h5 h6 header hr i img ins kbd li mark"
    " nav nobr ol p pre q rp rt ruby s samp section small span strike strong sub sup table tbody td tfoot th"
    " thead tr tt u ul var wbr ";
// These have no end tag, so holdsOnlyAllowed() does not ask them for one.
constexpr std::string_view kVoidElements = " br col hr img wbr ";
// isSafe() judges href, src and style by their values before it looks here, so their presence in
// this list does not let them through.
constexpr std::string_view kAttributes =
    " align alt bgcolor border bordercolor cellpadding cellspacing clear color colspan dir face frame height"
    " hidden href hspace lang noshade nowrap reversed rowspan rules size span src start style target title"
    " type valign value vspace width ";

// Gumbo gives the fuzzer no coverage to steer by, so single bytes stand for whole pieces of markup.
constexpr std::string_view kTagNames[] = {
    "a",    "b",   "i",     "font",    "nobr",     "span",   "p",     "div",     "address",
    "li",   "dd",  "dt",    "ul",      "h1",       "h2",     "pre",   "hr",      "br",
    "ruby", "rt",  "table", "caption", "colgroup", "col",    "tbody", "tr",      "td",
    "th",   "svg", "math",  "select",  "template", "script", "form",  "frameset"};
// Many pieces are left open on purpose: after `<a href="` whatever follows lands in the value
// until a quote ends it, so a few bytes can build a whole address or style.
constexpr std::string_view kPieces[] = {"<a href=\"",
                                        "<img src=\"",
                                        "<b style=\"",
                                        "\">",
                                        "javascript:",
                                        "http:",
                                        "data:image/png;base64,",
                                        "margin:",
                                        "background:",
                                        "position:",
                                        "font-family:",
                                        "url(",
                                        "rgb(",
                                        "-9px",
                                        "&#",
                                        "&#x",
                                        "FFFFFFFF",
                                        "&quot;",
                                        "&amp",
                                        "&Tab;",
                                        "&colon;",
                                        "<!--",
                                        "-->",
                                        "<![CDATA[",
                                        "\r\n",
                                        "文"};

// Bytes from 0x80 on stand for tags, two for each name, then for pieces; the rest stand for
// themselves. 0x80 gives "<a>", 0x83 has code 3 and gives "</b>", and with 35 names the pieces
// begin at code 70, which is byte 0xC6.
std::string expand(std::string_view input) {
  constexpr std::size_t kTags = 2 * std::size(kTagNames);
  std::string html;
  for (const char c : input) {
    // The cast wraps, so ASCII bytes come out as 128 to 255, beyond both tables, and are copied as
    // they are.
    const std::size_t code = static_cast<unsigned char>(c - 0x80);
    if (code < kTags) {
      html.append(code % 2 == 0 ? "<" : "</").append(kTagNames[code / 2]).append(">");
    } else if (code < kTags + std::size(kPieces)) {
      html += kPieces[code - kTags];
    } else {
      html += c;
    }
  }
  return html;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }
// An empty word is never found, since no list holds two spaces in a row.
bool lists(std::string_view list, const std::string& word) { return contains(list, " " + word + " "); }

// In lower case, without spaces and control characters.
std::string squeezed(std::string_view text) {
  std::string result;
  for (const unsigned char c : text) {
    // `c` is unsigned, so the bytes of UTF-8 characters count as above the space and are kept.
    // "Java\tScript:" becomes "javascript:", much as a browser drops tabs and line ends within an
    // address.
    if (c > ' ') result += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return result;
}

bool isSafeAddress(const std::string& address, bool ofPicture) {
  // The first character that cannot belong to a scheme decides. In "javascript:x" it is the colon,
  // so there is a scheme to judge; in "list.asp?a=b:c" it is the question mark, so the address is
  // relative and the later colon means nothing.
  const std::size_t end = address.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.");
  if (end == address.npos || address[end] != ':') return true;
  // Only a picture may carry its data along, and not as SVG, which is a document that can hold
  // scripts.
  if (ofPicture && address.starts_with("data:image/")) return !address.starts_with("data:image/svg");
  return lists(" http https ftp mailto tel ", address.substr(0, end));
}

bool isSafeStyle(const std::string& style) {
  // The leading semicolon lets the first declaration be found like any later one: "position:fixed"
  // is searched as ";position:fixed".
  std::string bare = ";";  // without its strings
  char quote = 0;
  for (const char c : style) {
    // A quote opens a string, the same quote closes it, and the other kind within it is plain
    // content. From "font-family:'a;b'" only ";font-family:'" is left, so the semicolon in the
    // name starts no declaration.
    if (c == '"' || c == '\'') quote = quote == 0 ? c : quote == c ? '\0' : quote;
    if (quote == 0) bare += c;
  }
  for (const char* unsafe : {";position:", ";transform:", "url(", "calc(", "var(", "/*", "\\", "{"}) {
    if (contains(bare, unsafe)) return false;
  }
  // This finds margin and its longer forms such as margin-left. Only the part from the colon to
  // the next semicolon is searched, so the hyphen of the name does not count: "margin-left:9px"
  // passes and "margin-left:-9px" does not.
  for (std::size_t at = bare.find(";margin"); at != bare.npos; at = bare.find(";margin", at + 1)) {
    const std::size_t colon = bare.find(':', at);
    if (contains(bare.substr(colon, bare.find(';', colon) - colon), "-")) return false;
  }
  // A string left open would hide the rest of the style from the checks above.
  return quote == 0;
}

bool isSafe(const GumboAttribute& attribute) {
  const std::string name = attribute.name;
  if (name == "href" || name == "src") return isSafeAddress(squeezed(attribute.value), name == "src");
  return name == "style" ? isSafeStyle(squeezed(attribute.value)) : lists(kAttributes, name);
}

template <typename Item>
std::span<Item*> items(const GumboVector& vector) {
  // The span only views Gumbo's array, so it must not outlive the parsed output.
  return {reinterpret_cast<Item**>(vector.data), vector.length};
}

// Whether everything within `parent` is allowed, and begins and ends at tags that were written for it.
bool holdsOnlyAllowed(const GumboElement& parent) {
  for (const GumboNode* node : items<GumboNode>(parent.children)) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) continue;
    // Comments, CDATA sections and templates have node types of their own and end here.
    if (node->type != GUMBO_NODE_ELEMENT) return false;

    const GumboElement& element = node->v.element;
    const std::string name = gumbo_normalized_tagname(element.tag);
    // The other flags mark elements that the parser added, moved or rebuilt, which means that the
    // markup was not nested as written. An implied end tag is let through here because the next
    // check asks for the written one.
    if (!lists(kElements, name) || (node->parse_flags & ~GUMBO_INSERTION_IMPLICIT_END_TAG) != 0) return false;
    const std::string_view endTag(element.original_end_tag.data, element.original_end_tag.length);
    // The end tag is compared as it stands in the source, so "</B>" or a missing tag fails for b.
    if (!lists(kVoidElements, name) && endTag != "</" + name + ">") return false;
    for (const GumboAttribute* attribute : items<GumboAttribute>(element.attributes)) {
      if (!isSafe(*attribute)) return false;
    }
    if (!holdsOnlyAllowed(element)) return false;
  }
  return true;
}

const GumboElement& lastChild(const GumboElement& parent) {
  // The parent must have a child, and the last one must be an element.
  return items<GumboNode>(parent.children).back()->v.element;
}

void check(std::string_view stored) {
  const std::string shown = vardello::filterBody(stored);
  // The length of this string is where the wrapper's own end tag must begin. For a body "x" that
  // is offset 21; a body that closed the div itself would make it end earlier.
  const std::string upToWrapperEnd = "<table><tr><td><div>" + shown;
  const std::string page = upToWrapperEnd + "</div></td></tr></table>";
  GumboOutput* output = gumbo_parse(page.c_str());

  const GumboElement* wrapper = &output->root->v.element;
  // TBODY is in the path although the markup has none, because the parser inserts it. Once a step
  // finds another tag, `wrapper` stays null to the end.
  for (const GumboTag tag :
       {GUMBO_TAG_BODY, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_DIV}) {
    if (wrapper != nullptr) wrapper = lastChild(*wrapper).tag == tag ? &lastChild(*wrapper) : nullptr;
  }
  if (wrapper == nullptr || wrapper->end_pos.offset != upToWrapperEnd.size() || !holdsOnlyAllowed(*wrapper)) {
    std::cerr << "stored: " << stored << "\nshown: " << shown << '\n';
    std::abort();
  }
  // Only now may the tree go, since `wrapper` points into it.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // The plain bytes go first, so that an input of ordinary HTML is tested as it is as well as in
  // its expanded form.
  check(expand(input));
  return 0;
}
