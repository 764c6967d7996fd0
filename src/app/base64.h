#pragma once
// Standard Base64 (alphabet with "+" and "/", "=" padding): how file content crosses the
// binding, which carries text only.

#include <string>
#include <string_view>

namespace rovalt::app {

std::string Base64Encode(std::string_view bytes);

// Strict decoding: padding required, line ends ignored, any other foreign character is an error.
// Throws rovalt::Error ("data base64 tidak valid pada posisi <n>").
std::string Base64Decode(std::string_view text);

}  // namespace rovalt::app
