#pragma once
// The body readers every RBB route shares. Keys match in any letter case; a member of the wrong
// JSON type makes the whole body unreadable (rovalt::InvalidInput "Payload JSON tidak valid",
// which the routes answer 400), so a request is never half read.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rovalt::rbb::body {

// Throws the unreadable-body refusal unless `ok`.
void Need(bool ok);

// The member as text, its alias while the value is still empty; "" when absent or null.
std::string Text(const nlohmann::json& body, std::string_view key, std::string_view alias = {});
// The member, else its alias, into `out` only when one held a non-empty value; says whether.
bool TextInto(const nlohmann::json& body, std::string_view key, std::string_view alias,
              std::string& out);
// A JSON number, an integer, a boolean; 0 / false when absent or null.
double Number(const nlohmann::json& body, std::string_view key);
int64_t Integer(const nlohmann::json& body, std::string_view key);
bool Flag(const nlohmann::json& body, std::string_view key);

// A prefix the request puts into a table name obeys the rule before anything runs (an empty
// one is left to the route's own "wajib" refusal): "prefixTable tidak valid: <as sent>".
void CheckName(std::string_view name);

}  // namespace rovalt::rbb::body
