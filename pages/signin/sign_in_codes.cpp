#include "pages/signin/sign_in_codes.h"

#include <algorithm>
#include <vector>

#include "platform/random.h"
#include "platform/text.h"

namespace vardello {
namespace {

constexpr std::size_t kTokenLength = 16;

// The session holds the forms as "token:code", oldest first, separated by spaces. A form whose picture has
// not been drawn yet, or whose code a sign-in took, has an empty code.
struct Form {
  std::string token;
  std::string code;
};

std::vector<Form> formsIn(const Session::Value& value) {
  std::vector<Form> forms;
  const auto* text = std::get_if<std::string>(&value);
  if (!text || text->empty()) return forms;
  for (const std::string_view form : split(*text, " ")) {
    const auto colon = form.find(':');
    if (colon == std::string_view::npos) continue;
    forms.push_back({std::string(form.substr(0, colon)), std::string(form.substr(colon + 1))});
  }
  return forms;
}

Session::Value valueOf(const std::vector<Form>& forms) {
  std::string text;
  for (const Form& form : forms) text.append(text.empty() ? "" : " ").append(form.token + ":" + form.code);
  return text;
}

std::vector<Form>::iterator formOf(std::vector<Form>& forms, std::string_view token) {
  return std::ranges::find(forms, token, &Form::token);
}

// Changes the forms by `change`, which says whether there is anything to store. When another request stored
// something meanwhile, the change is made again to what it stored, so that neither change is lost.
template <class Change>
void update(Session& session, const Change& change) {
  Session::Value seen = session.get(key::CheckCode);
  for (;;) {
    std::vector<Form> forms = formsIn(seen);
    if (!change(forms)) return;
    Session::Value held = session.setIf(key::CheckCode, seen, valueOf(forms));
    if (held == seen) return;
    seen = std::move(held);
  }
}

}  // namespace

std::string issueCodeToken(Page& page) {
  std::string token = randomText(kTokenLength);
  if (!page.isFetchedAsPage()) return token;
  update(page.sessionForSigningIn(), [&](std::vector<Form>& forms) {
    if (forms.size() >= kMostSignInForms) forms.erase(forms.begin(), forms.end() - (kMostSignInForms - 1));
    forms.push_back({token, ""});
    return true;
  });
  return token;
}

void keepDrawnCode(Session& session, std::string_view token, const std::string& code) {
  update(session, [&](std::vector<Form>& forms) {
    const auto form = formOf(forms, token);
    if (form == forms.end()) return false;
    form->code = code;
    return true;
  });
}

std::string takeDrawnCode(Session& session, std::string_view token) {
  std::string taken;
  update(session, [&](std::vector<Form>& forms) {
    const auto form = formOf(forms, token);
    taken = form == forms.end() ? "" : std::exchange(form->code, "");
    return !taken.empty();
  });
  return taken;
}

}  // namespace vardello
