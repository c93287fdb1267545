// The short answers with which a page moves the browser on. A line break in a message shows as one.
#pragma once

#include "runtime/page.h"

namespace vardello {

enum class ReplyForm { Full, Short };

[[noreturn]] void redirect(Page& page, const Url& target);
[[noreturn]] void alertAndGo(Page& page, std::string_view message, const Url& target,
                             ReplyForm form = ReplyForm::Full);
[[noreturn]] void alertAndBack(Page& page, std::string_view message, ReplyForm form = ReplyForm::Full);

// For pages that go on after the script.
Html alertAndGoReply(std::string_view message, const Url& target, ReplyForm form = ReplyForm::Full);
Html locationReply(const Url& target);

}  // namespace vardello
