#include "modules/obox/obox_uns_sync.h"

namespace rovalt::obox {

void SyncStatusUns(const service::ReportTarget&, const std::string&, const std::string&) {}

}  // namespace rovalt::obox
