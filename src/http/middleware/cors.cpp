#include <algorithm>
#include <array>
#include <memory>

#include "http/middleware/chain.h"
#include "http/middleware/layer_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::http::middleware {
namespace {

constexpr std::array<std::string_view, 6> kAllowedMethods{"GET",    "POST",   "PUT",
                                                          "DELETE", "OPTIONS", "PATCH"};

bool IsAllowedMethod(const std::string& upper_method) {
  return std::find(kAllowedMethods.begin(), kAllowedMethods.end(), upper_method) !=
         kAllowedMethods.end();
}

using utils::Upper;

// Every header name the browser asks for (all are allowed), one ", "-joined list.
std::string RequestedHeaders(const Request& req) {
  std::string out;
  for (const std::string& line : req.headers.GetAll("Access-Control-Request-Headers")) {
    size_t pos = 0;
    while (pos <= line.size()) {
      size_t end = std::min(line.find(',', pos), line.size());
      std::string_view item(line.data() + pos, end - pos);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
      if (!item.empty()) {
        if (!out.empty()) out += ", ";
        out += item;
      }
      pos = end + 1;
    }
  }
  return out;
}

void AnswerPreflight(const Request& req, Response& res, const std::string& origin) {
  res.headers().Add("Vary", "Origin");
  res.headers().Add("Vary", "Access-Control-Request-Method");
  res.headers().Add("Vary", "Access-Control-Request-Headers");
  const std::string method = Upper(req.Header("Access-Control-Request-Method"));
  if (IsAllowedMethod(method)) {
    res.SetHeader("Access-Control-Allow-Origin", origin);
    res.SetHeader("Access-Control-Allow-Methods", method);
    if (std::string headers = RequestedHeaders(req); !headers.empty()) {
      res.SetHeader("Access-Control-Allow-Headers", headers);
    }
    res.SetHeader("Access-Control-Allow-Credentials", "true");
    res.SetHeader("Access-Control-Max-Age", "300");
  }
  res.WriteHeader(200);
}

}  // namespace

Middleware Cors(std::vector<std::string> allowed_origins) {
  auto allowed = std::make_shared<const std::vector<std::string>>(std::move(allowed_origins));
  return [allowed](Handler next) -> Handler {
    return [allowed, next = std::move(next)](Request& req, Response& res) {
      const std::string origin = req.Header("Origin");
      const bool is_allowed =
          !origin.empty() && std::find(allowed->begin(), allowed->end(), origin) != allowed->end();
      if (is_allowed && req.method == "OPTIONS" &&
          !req.Header("Access-Control-Request-Method").empty()) {
        AnswerPreflight(req, res, origin);
        return;
      }
      res.headers().Add("Vary", "Origin");
      if (!origin.empty() && !is_allowed) {
        // A page of another site may read nothing and change nothing; a plain GET still goes on
        // because the browser withholds its reply from that page without our headers.
        if (req.method != "GET") {
          Refuse(res, 403, "Akses ditolak: origin tidak diizinkan");
          return;
        }
      } else if (is_allowed && IsAllowedMethod(Upper(req.method))) {
        // The reply is credentialed, so it names the origin instead of "*".
        res.SetHeader("Access-Control-Allow-Origin", origin);
        // The annual archive names the forms it could not fill in these, for the page to tell.
        res.SetHeader("Access-Control-Expose-Headers",
                      "Link, Content-Disposition, X-Ltbpr-Pdf-Hilang, X-Ltbpr-Tabel-Hilang");
        res.SetHeader("Access-Control-Allow-Credentials", "true");
      }
      next(req, res);
    };
  };
}

}  // namespace rovalt::http::middleware
