#include "modules/obox/obox_workers.h"

namespace rovalt::obox {

void RunCr006(const ObxJob&) { throw Error("perhitungan Form CR006 belum tersedia"); }

}  // namespace rovalt::obox
