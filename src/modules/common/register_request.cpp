/*
 * Reads the creator and the report id leniently: a name reader that throws or an id that makes no
 * sense becomes "" or 0 instead of an error.
 */
#include "modules/common/register_request.h"

#include <cmath>
#include <exception>

#include "http/handler_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {

std::string SessionWriter(const WriterNameFn& writer_name, const http::Request& req) {
  try {
    return writer_name ? std::string(utils::TrimSpace(writer_name(req))) : "";
  } catch (const std::exception&) {
    return "";
  }
}

int64_t ReportIdOf(const json::Json* v) {
  if (!v) return 0;
  // Unsigned numbers go the floating way: the library also counts them as integers.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<int64_t>();
  if (v->is_number()) {
    const double d = v->get<double>();
    // The bound is checked before the cast, because converting a double outside the int64_t range
    // is undefined; 9e18 lies just below the limit of about 9.22e18. 12.9 gives 12.
    return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
  }
  if (v->is_string())
    return http::ParseInteger(utils::TrimSpace(v->get<std::string>())).value_or(0);
  return 0;
}

}  // namespace rovalt::service
