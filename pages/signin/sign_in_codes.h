// The picture codes of the sign-in forms that a visitor has open, kept in their session under `CheckCode`.
#pragma once

#include <string>
#include <string_view>

#include "runtime/page.h"

namespace vardello {

// Each sign-in form that shows a picture has a token of its own, in the picture's address and in the hidden
// field `kCodeTokenField`, and the session holds, for each token that it issued, the code of that form's last
// picture. So the code that a sign-in takes is the one that the picture on its own form showed, whatever the
// browser says of where the picture was asked from; and a picture that some other page makes the browser
// fetch, which cannot know a form's token, stores nothing, and so spoils no form's code. A session keeps the
// tokens of its last `kMostSignInForms` forms. These are safe across threads: a change that another request
// of the visitor makes meanwhile is never lost, and a code is taken once.

constexpr std::string_view kCodeTokenField = "token";
constexpr std::size_t kMostSignInForms = 8;

// A new token for the form that the page is about to show. The session keeps it only when the browser
// fetches the page to show it, since a sign-in page that something loads as a picture shows no form, and its
// token would push out the token of a form that the visitor has open.
std::string issueCodeToken(Page& page);

// Keeps `code` as the code of the form whose token this is, if the session issued it; else stores nothing.
void keepDrawnCode(Session& session, std::string_view token, const std::string& code);

// The code of the last picture drawn for the token, which is removed, so that a picture is good for one
// attempt. Empty when there is none.
std::string takeDrawnCode(Session& session, std::string_view token);

}  // namespace vardello
