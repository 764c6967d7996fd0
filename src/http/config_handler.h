#pragma once
// Reading, saving and testing the configuration from the page's settings dialog. Stored
// passwords never leave the server: reads send them empty, and a save or test that sends an
// empty password may reuse the stored one only for the same server and account.

#include "config/config.h"
#include "http/http_types.h"
#include "pkg/database/database.h"

namespace rovalt::http {

class ConfigHandler {
 public:
  ConfigHandler(Manager& cfg, db::DBPool& pool) : cfg_(cfg), pool_(pool) {}

  // GET /config, GET /api/config.
  void GetConfig(Request& req, Response& res);
  // POST /config, POST /api/config: save, then hot-reconnect the pools (the request waits).
  void UpdateConfig(Request& req, Response& res);
  // POST /api/config/test.
  void TestDBConnection(Request& req, Response& res);

 private:
  Manager& cfg_;
  db::DBPool& pool_;
};

}  // namespace rovalt::http
