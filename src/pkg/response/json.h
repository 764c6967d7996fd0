#pragma once
// The JSON shapes every reply and file of the system uses.
//
// Two value types, chosen on purpose at each call site:
//   Json        members in ascending byte order of their keys (maps, bare objects, config.json)
//   OrderedJson members in the order they were inserted (records such as the reply envelope)
// Encode() writes either one with "<", ">" and "&" escaped as \u003c, \u003e and \u0026 (so a
// reply can never close a script tag of the page), U+2028/U+2029 escaped, invalid UTF-8 replaced
// by U+FFFD, and no final newline. EncodeDocument() adds the one trailing newline that replies carry.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace rovalt::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// indent < 0: compact; otherwise pretty-printed with that many spaces per level (no final newline).
std::string Encode(const Json& value, int indent = -1);
std::string Encode(const OrderedJson& value, int indent = -1);

// Appends `s` as a JSON string literal with the escapes Encode uses (for writers that stream a
// document piece by piece instead of building it).
void AppendQuoted(std::string& out, std::string_view s);

// Encode(value) + "\n": the body of a JSON reply.
std::string EncodeDocument(const Json& value);
std::string EncodeDocument(const OrderedJson& value);

}  // namespace rovalt::json
