#pragma once
// The shared reply envelope: responseCode, responseMessage, responseData, always all three and in
// that order. Codes: "00" success (200), "01" refused login / session (401), "02" malformed
// request (400), "99" server-side failure (500).

#include <string>

#include "pkg/response/json.h"

namespace rovalt::response {

inline constexpr const char* kCodeSuccess = "00";
inline constexpr const char* kCodeUnauthorized = "01";
inline constexpr const char* kCodeBadRequest = "02";
inline constexpr const char* kCodeServerError = "99";

// The envelope as a record. `data` null means "no payload" (responseData: null); an empty list
// payload must be passed as an empty array.
json::OrderedJson Envelope(const std::string& code, const std::string& message,
                           json::OrderedJson data = nullptr);

}  // namespace rovalt::response
