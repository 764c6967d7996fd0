#pragma once
// Health, about and the application information: they need no database and answer while the
// pools are down.

#include "config/config.h"
#include "http/http_types.h"

namespace rovalt::http {

inline constexpr const char* kAppName = "ROVALT - Sistem Otomasi Pelaporan Bank";
// The running version; the self-updater reports the same one.
inline constexpr const char* kAppVersion = "1.3.0";

struct AboutHandler {
  // GET /api/health: the envelope "00" "Healthy" with an empty list.
  void Health(Request& req, Response& res) const;
  // GET /api/about: {"appName": …}.
  void GetAbout(Request& req, Response& res) const;
};

// GET /api/rovalt/info: {"app_name", "bpr_name", "version"}, the bank name as currently stored.
Handler AppInfoHandler(const Manager& cfg);

}  // namespace rovalt::http
