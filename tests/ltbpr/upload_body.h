#pragma once
// A file as the page uploads it in JSON: its name, its bytes in Base64 and the text fields.

#include <string>

#include "pkg/response/json.h"

namespace rovalt::testing {

inline std::string Base64Of(const std::string& in) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    const uint32_t n = (uint32_t(uint8_t(in[i])) << 16) |
                       (i + 1 < in.size() ? uint32_t(uint8_t(in[i + 1])) << 8 : 0) |
                       (i + 2 < in.size() ? uint32_t(uint8_t(in[i + 2])) : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

inline std::string UploadBody(const std::string& filename, const std::string& bytes,
                              json::Json fields = json::Json::object()) {
  fields["filename"] = filename;
  fields["file_base64"] = Base64Of(bytes);
  return fields.dump();
}

}  // namespace rovalt::testing
