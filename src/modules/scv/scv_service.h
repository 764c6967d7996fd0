#pragma once
// The SCV report register: creating a report (its four working tables in the reporting database,
// its core and mirror register rows, the optional copy of last month's routine data), deleting
// it, changing its kind and letter number, and setting its submission status. Every statement
// touches SCV rows only: another module's row of the same prefix, period or id is never read as
// an SCV report nor changed.
//
// Thread-safe. The pool and names are copied from the module's target record at the start of
// each operation, so a reconnect re-points later operations and never a running one. Creation
// and deletion are serialised by `register_mu_`: both rebuild or drop the tables of a prefix, and
// a creation racing a deletion of that prefix would leave a row without tables or the reverse.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/common/report_tables.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::scv {

// Refused input of the register (HTTP 400 "99" with the text).
struct BadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

// The creation request's fields as trimmed texts.
struct CreateLaporanRequest {
  std::string kode_laporan, tahun, bulan, jenis_pelaporan, periode_pengiriman, nomor_surat;
  std::string duplikasi_data;
  std::string dibuat_oleh;  // the signed-in user's name, never the body's
};

struct LaporanCreated : service::CreatedReport {
  // Copies of last month's tables that failed: "<table> (<cause>)".
  std::vector<std::string> duplikasi_gagal;

  // "Laporan baru berhasil dibuat", with "; duplikasi gagal: …" when a copy failed.
  std::string Message() const;
};

// "<kind name> <sending-period name> <month name> <year>"; an empty part is left out, so the
// words are always joined by single blanks.
std::string NamaLaporan(std::string_view kind, std::string_view sending, int month,
                        std::string_view year);

class ScvService {
 public:
  explicit ScvService(std::shared_ptr<service::ReportTargetHolder> target);

  // Checks every field first (BadRequest), then the register for a report of the same period
  // and kind (or prefix), then under register_mu_ makes the four tables from the core templates
  // in the fixed order, inserts the core row and the mirror row with the core id, and last
  // copies last month's routine rows when asked. A missing template or a table that cannot be
  // made drops the tables made so far and throws BadRequest "gagal membuat tabel <table>:
  // <cause>"; no row is written then. A failed copy keeps the report (duplikasi_gagal).
  // Throws rovalt::Error when the register cannot be read or written.
  LaporanCreated CreateLaporan(const Context& ctx, const CreateLaporanRequest& req);

  // Drops every `<prefix>_scv…` table of the SCV report `id`, then its core and mirror rows.
  // False when no SCV row has that id (or it has no prefix): nothing is dropped. Throws
  // rovalt::Error when the tables cannot be listed or one cannot be dropped (the rows then
  // stay), or the row cannot be deleted.
  bool DeleteLaporan(const Context& ctx, int64_t id);

  // Sets jenis_pelaporan, no_surat and tanggal_update of the SCV report `id` (core and mirror);
  // prefix, name and tables keep their values. False when no SCV row has that id. Throws
  // BadRequest for a kind other than "0"–"3", rovalt::Error for a database failure.
  bool UpdateLaporan(const Context& ctx, int64_t id, const std::string& jenis,
                     const std::string& nomor_surat);

  // Sets status_lapor and tanggal_update of the SCV rows chosen by one identifier: the id when
  // above 0, else the prefix, else the period; in the core register (a failure throws
  // rovalt::Error) and then in its mirror (a failure is only logged). No row matching is no
  // failure. Throws BadRequest when the status or every identifier is empty.
  void UpdateStatusLaporan(const Context& ctx, int64_t id, const std::string& status,
                           const std::string& prefix, const std::string& periode);

 private:
  std::shared_ptr<const service::ReportTarget> Target() const;

  std::shared_ptr<service::ReportTargetHolder> target_;
  std::mutex register_mu_;
};

}  // namespace rovalt::scv
