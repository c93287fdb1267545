#pragma once

#include <string>
#include <string_view>

namespace vardello {

// MD5 in lower-case hexadecimal. For ASCII it is that of RFC 1321. Every other character still takes a single
// byte position, into which its GBK code is mixed; stored digests were made that way, so it must stay.
std::string MD5(std::string_view sMessage);

// What is stored and compared in place of a password.
std::string passwordDigest(std::string_view password);

// Whether the digest tells this password apart from every other. It takes each character that GBK lacks as
// "?", so "비밀번호" would open an account as well as "????" or "😀😀😀😀" do; such a password is not taken.
bool isDistinctPassword(std::string_view password);

}  // namespace vardello
