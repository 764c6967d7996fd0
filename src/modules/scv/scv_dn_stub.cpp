// Links the module until the customer step is merged in; nothing else may depend on this file.
#include "modules/scv/scv_steps.h"

namespace rovalt::scv {

std::string RunDn(const ScvJob&) { throw Error("belum tersedia"); }

void SetDnBatchHookForTest(std::function<void(int)>) {}

}  // namespace rovalt::scv
