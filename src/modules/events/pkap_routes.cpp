/*
 * Describes the PKAP/EKAP report to the generic ReportRoutes: a ReportKindDef gathers the schema,
 * the reply texts and the three functions of pkap_store that prepare a report, prepare a row and
 * build the files. The definition is local and is moved into the routes object, which is returned
 * as the event part.
 */
#include "modules/events/events_module.h"
#include "modules/events/pkap_store.h"

namespace rovalt::events {

std::unique_ptr<EventPart> MakePkapPart(const EventEnv& env) {
  ReportKindDef s;
  s.schema = &PkapSchema();
  s.doc_kind = "pkap";
  s.mount = "/v1/pkap";
  s.list_param = "jenis";
  s.config_desc = "Sukses mengambil parameter PKAP & EKAP";
  s.list_desc = "Sukses mengambil daftar laporan PKAP/EKAP";
  s.detail_desc = "Sukses mengambil detail laporan PKAP/EKAP";
  s.saved_desc = "Laporan PKAP/EKAP berhasil disimpan";
  s.save_error = "Gagal menyimpan laporan: ";
  s.deleted_desc = "Laporan PKAP/EKAP berhasil dihapus";
  s.txt_desc = "Sukses menghasilkan teks preview VOZAV PKAP/EKAP";
  s.header_error = "gagal simpan header pkap";
  // The messages follow the form tables: form 0101 of PKAP first, then the order of
  // PkapRowForms().
  s.form_errors = {"gagal simpan pkap form 0101", "gagal simpan pkap form 0103",
                   "gagal simpan ekap form 0101", "gagal simpan ekap form 0103"};
  s.prepare = PreparePkap;
  s.prepare_row = PreparePkapRow;
  s.build = BuildPkapFiles;
  return std::make_unique<ReportRoutes>(env, std::move(s));
}

}  // namespace rovalt::events
