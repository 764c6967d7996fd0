/*
 * Reads typed members out of a request's JSON body and refuses the whole body through one gate
 * when a member has the wrong type. The text reader feeds the "into" variant, and the number,
 * integer and flag readers share one pattern: absent or null gives the zero value, anything else
 * must match the type.
 */
#include "modules/rbb/rbb_body.h"

#include "http/handler_util.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_names.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb::body {

void Need(bool ok) {
  if (!ok) throw InvalidInput(kBadPayload);
}

std::string Text(const nlohmann::json& body, std::string_view key, std::string_view alias) {
  std::string v;
  Need(http::ReadText(body, key, v));
  // The alias is also read when the key is present but holds an empty text.
  if (v.empty() && !alias.empty()) Need(http::ReadText(body, alias, v));
  return v;
}

bool TextInto(const nlohmann::json& body, std::string_view key, std::string_view alias,
              std::string& out) {
  std::string v = Text(body, key, alias);
  if (v.empty()) return false;
  out = std::move(v);
  return true;
}

double Number(const nlohmann::json& body, std::string_view key) {
  const nlohmann::json* m = http::Member(body, key);
  if (!m || m->is_null()) return 0;
  Need(m->is_number());
  return m->get<double>();
}

int64_t Integer(const nlohmann::json& body, std::string_view key) {
  const nlohmann::json* m = http::Member(body, key);
  if (!m || m->is_null()) return 0;
  // 5 passes, while 5.0 is parsed as a floating number and is refused.
  Need(m->is_number_integer() || m->is_number_unsigned());
  return m->get<int64_t>();
}

bool Flag(const nlohmann::json& body, std::string_view key) {
  const nlohmann::json* m = http::Member(body, key);
  if (!m || m->is_null()) return false;
  Need(m->is_boolean());
  return m->get<bool>();
}

void CheckName(std::string_view name) {
  const std::string_view n = utils::TrimSpace(name);
  if (!n.empty() && !IsValidPrefix(n))
    throw InvalidInput("prefixTable tidak valid: " + std::string(name));
}

}  // namespace rovalt::rbb::body
