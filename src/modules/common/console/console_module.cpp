/*
 * Binds the console's four POST routes to the module's handlers. The lambdas hold raw pointers to
 * members, so the module must also stay at the same address while the router can call them.
 */
#include "modules/common/console/console_module.h"

namespace rovalt::http {

void ConsoleModule::RegisterRoutes(Router& api) {
  GlobalHandler* h = &handler;
  api.Post("/raw-query", [h](Request& q, Response& s) { h->RawQuery(q, s); });
  api.Post("/raw-query-sys", [h](Request& q, Response& s) { h->RawQuerySys(q, s); });
  api.Post("/raw-query-scv", [h](Request& q, Response& s) { h->RawQueryScv(q, s); });
  CompareHandler* c = &compare_handler;
  api.Post("/compare/summary-allcols", [c](Request& q, Response& s) { c->CompareSummary(q, s); });
}

}  // namespace rovalt::http
