/*
 * Describes the LSF report to the shared ReportRoutes: its schema, mount path, messages and the
 * two functions that prepare a save and build the files. The definition is then moved into the
 * part.
 */
#include "modules/events/events_module.h"
#include "modules/events/lsf_store.h"

namespace rovalt::events {

std::unique_ptr<EventPart> MakeLsfPart(const EventEnv& env) {
  ReportKindDef s;
  // The schema is a function-local static, so the pointer stays valid until program exit.
  s.schema = &LsfSchema();
  s.doc_kind = "lsf";
  s.mount = "/v1/lsf";
  s.list_param = "kode_laporan";
  s.config_desc = "Sukses mengambil parameter LSF";
  s.list_desc = "Sukses mengambil daftar laporan LSF";
  s.detail_desc = "Sukses mengambil detail laporan LSF";
  s.saved_desc = "Laporan LSF berhasil disimpan";
  s.save_error = "Gagal menyimpan laporan LSF: ";
  s.deleted_desc = "Laporan LSF berhasil dihapus";
  s.txt_desc = "Sukses menghasilkan teks preview VOZAV LSF";
  s.header_error = "gagal simpan header lsf";
  // One empty entry per form, sized from LsfForms so that the counts stay equal.
  s.form_errors.assign(LsfForms().size(), "");
  s.prepare = PrepareLsf;
  s.build = BuildLsfFiles;
  return std::make_unique<ReportRoutes>(env, std::move(s));
}

}  // namespace rovalt::events
