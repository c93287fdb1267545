// Everything that pages keep in a session.
#pragma once

#include <string_view>

namespace vardello::key {

// The three sign-in levels, each held only while it is true.
constexpr std::string_view admin = "admin";
constexpr std::string_view adminadmin = "adminadmin";
constexpr std::string_view adminadminadmin = "adminadminadmin";

constexpr std::string_view user = "user";            // the sign-in name as it was typed
constexpr std::string_view user_name = "user_name";  // the unit's name
constexpr std::string_view user_type = "user_type";  // the account's class

constexpr std::string_view CheckCode = "CheckCode";        // the picture codes of the last sign-in forms
constexpr std::string_view look_id = "look_id";            // the document opened last
constexpr std::string_view up_file_name = "up_file_name";  // the upload that waits for its document
constexpr std::string_view bumeng_count = "bumeng_count";  // the publishing form's department boxes, plus one

}  // namespace vardello::key
