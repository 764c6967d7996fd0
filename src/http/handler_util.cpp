#include "http/handler_util.h"

#include <charconv>
#include <limits>
#include <utility>

namespace rovalt::http {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A JSON integer that fits int64_t.
std::optional<int64_t> Integer(const json::Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

std::optional<std::string> Text(const json::Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// What every Read* reader promises; `convert` gives nullopt for a value of another type.
template <typename Out, typename Convert>
bool ReadMember(const json::Json& obj, std::string_view key, Out& out, Convert convert) {
  const json::Json* v = Member(obj, key);
  if (!v || v->is_null()) return true;
  auto value = convert(*v);
  if (!value) return false;
  out = std::move(*value);
  return true;
}

}  // namespace

std::optional<json::Json> ParseObject(const std::string& body) {
  json::Json v = json::Json::parse(body, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  return v;
}

const json::Json* Member(const json::Json& obj, std::string_view key) {
  if (auto it = obj.find(key); it != obj.end()) return &*it;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (SameIgnoringCase(it.key(), key)) return &*it;
  }
  return nullptr;
}

bool ReadText(const json::Json& obj, std::string_view key, std::string& out) {
  return ReadMember(obj, key, out, Text);
}

bool ReadText(const json::Json& obj, std::string_view key, std::optional<std::string>& out) {
  return ReadMember(obj, key, out, Text);
}

bool ReadInt(const json::Json& obj, std::string_view key, int64_t& out) {
  return ReadMember(obj, key, out, Integer);
}

bool ReadInt(const json::Json& obj, std::string_view key, std::optional<int64_t>& out) {
  return ReadMember(obj, key, out, Integer);
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace rovalt::http
