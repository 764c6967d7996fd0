/*
 * Both entry points call ensureTables with a default Context, outside any request's context.
 */
#include "modules/crs/crs_module.h"

namespace rovalt::crs {

void CrsModule::Start() { service_.ensureTables(Context()); }

void CrsModule::OnReconnect(const std::string& main_name) {
  service_.SetDBName(main_name);
  service_.ensureTables(Context());
}

}  // namespace rovalt::crs
