#pragma once
// SHA-1, only for the core's password column: the core stores the digest of the upper-cased
// password as hexadecimal digits, and the login compares against that.

#include <string>
#include <string_view>

namespace rovalt::demobank {

// 40 lower-case hexadecimal digits of SHA-1(data).
std::string Sha1Hex(std::string_view data);

}  // namespace rovalt::demobank
