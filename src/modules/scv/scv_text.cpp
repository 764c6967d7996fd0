#include "modules/scv/scv_text.h"

#include <re2/re2.h>

namespace rovalt::scv {
namespace {

std::string Strip(std::string_view s, const RE2& pattern) {
  std::string out(s);
  RE2::GlobalReplace(&out, pattern, "");
  return out;
}

const RE2& NameSafePattern() {
  static const RE2 re(R"([^A-Za-z0-9 ,.\-'/()]+)");
  return re;
}
const RE2& DigitsPattern() {
  static const RE2 re("[^0-9]+");
  return re;
}
const RE2& AlphaNumericPattern() {
  static const RE2 re("[^a-zA-Z0-9]+");
  return re;
}

}  // namespace

std::string NameSafe(std::string_view s) { return Strip(s, NameSafePattern()); }
std::string DigitsOnly(std::string_view s) { return Strip(s, DigitsPattern()); }
std::string AlphaNumeric(std::string_view s) { return Strip(s, AlphaNumericPattern()); }

}  // namespace rovalt::scv
