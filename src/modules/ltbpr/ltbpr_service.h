#pragma once
// The LTBPR report register: creating a report (its 29 working tables from the core templates,
// the register row, the initial content or last year's copy), recording a correction, setting
// the submission status, and deleting a report with its tables. Every statement touches LTBPR
// rows only: another module's row of the same prefix, period or id is never read as a report of
// ours nor changed.
//
// Thread-safe. The pool and names are copied from the module's target record at the start of
// each operation, so a reconnect re-points later operations and never a running one. Creation,
// deletion (and later the refresh of the governance forms) are serialised by `register_mu_`:
// each rebuilds, drops or rewrites the tables of a prefix, and two of them racing on one prefix
// would leave a row without tables or tables half filled.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/common/report_tables.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbulsync {
class Service;
}  // namespace rovalt::lapbulsync

namespace rovalt::tks {
class TksService;
}  // namespace rovalt::tks

namespace rovalt::ltbpr {

// A form the refresh left as it was, and why.
struct SyncSkipped {
  std::string form, reason;
};

struct SyncResult {
  std::map<std::string, int64_t> counts;  // form code → rows the table holds afterwards
  std::vector<SyncSkipped> skipped;
};

// Refused input (HTTP 400 "99" with the text).
struct BadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

struct CreateLaporanRequest {
  int64_t tahun = 0, bulan = 0;
  std::string kode_laporan, jenis_pelaporan, nomor_surat, duplikasi_data;  // trimmed
  std::string dibuat_oleh;  // the signed-in user's name, never the body's
};

struct LaporanCreated : service::CreatedReport {
  // Forms whose fill or copy failed: "<code> (<cause>)"; the report stands.
  std::vector<std::string> pengisian_gagal;

  // id, kodeLaporan, namaLaporan, periode, jenisPelaporan, nomorSurat[, pengisian_gagal]: this
  // module's reply names its fields in camel case.
  json::OrderedJson ToJson() const;
  // "Laporan baru berhasil dibuat", with "; pengisian gagal: …" when a form was not filled.
  std::string Message() const;
};

class LtbprService {
 public:
  // `lapbul` and `tks` outlive the service; either may be null (then the December check fails
  // and the rating keeps its default).
  LtbprService(std::shared_ptr<service::ReportTargetHolder> target, lapbulsync::Service* lapbul,
               tks::TksService* tks);

  // Checks the request (BadRequest), the register for an LTBPR report of the same period and
  // kind or prefix, and LAPBUL's report of the month; then under register_mu_ makes the 29
  // tables in catalogue order, inserts the core row and fills each form (or copies last year's
  // December with "ya"). A table that cannot be made drops those made and throws BadRequest
  // "gagal membuat tabel <table>: <cause>"; no row is written then. A failed fill or copy keeps
  // the report and is named in pengisian_gagal. Throws rovalt::Error when the register cannot
  // be read or written.
  LaporanCreated CreateLaporan(const Context& ctx, const CreateLaporanRequest& req);

  // Drops the 29 catalogue tables of the LTBPR report `id` one by one, then its core row and the
  // mirror's LTBPR row of that prefix. False when no LTBPR row has that id: nothing is dropped.
  // A drop that fails throws rovalt::Error "gagal hapus tabel <table>: <cause>" before the row
  // goes.
  bool DeleteLaporan(const Context& ctx, int64_t id);

  // Sets jenis_pelaporan ("0", "1" or "2", else BadRequest), no_surat (empty clears it) and
  // tanggal_update of the LTBPR row `id` in the core register. False when there is none.
  bool UpdateLaporan(const Context& ctx, int64_t id, const std::string& jenis,
                     const std::string& nomor_surat);

  // Sets status_lapor of the LTBPR report named by the id (above 0), else the prefix, else the
  // period, in the core register and its mirror; the mirror is matched by the report's prefix
  // or period, never by an id. False when no LTBPR row matches. BadRequest for an empty status,
  // no identifier, or a prefix or period outside its pattern.
  bool UpdateStatusLaporan(const Context& ctx, int64_t id, const std::string& status,
                           const std::string& prefix, const std::string& periode);

  // Refreshes the governance forms of the report with `prefix` (checked by the caller) under
  // register_mu_: E0100 from Form 00 and the year's TKS rating, E0201, E0202 and E0204 from
  // Form 00_2, each as one transaction (its rows deleted and rebuilt); a form whose source is
  // missing or whose refill fails keeps its rows and is named in `skipped`. A0301 is filled
  // only when empty (only then it has a count). Forms whose table is missing have no entry.
  // `kind` empty: the register's kind of the report, else "0".
  SyncResult SyncFromLapbulAndTks(const Context& ctx, const std::string& prefix,
                                  const std::string& kind);

 private:
  std::shared_ptr<const service::ReportTarget> Target() const;
  // The initial content of one new form; the failure's cause, if any.
  std::optional<std::string> Fill(const Context& ctx, const service::ReportTarget& t,
                                  std::string_view tmpl, const std::string& prefix,
                                  const std::string& kind);

  // The rows the LAPBUL and TKS sources give a governance form (A0301's default row, E0100,
  // E0201, E0202, E0204). `source_found` tells whether the form's LAPBUL source exists.
  struct FormRows {
    std::vector<std::string> cols;
    std::vector<std::vector<db::Value>> rows;
  };
  FormRows SourceRows(const Context& ctx, std::string_view tmpl, const std::string& prefix,
                      const std::string& kind, bool& source_found);

  std::shared_ptr<service::ReportTargetHolder> target_;
  lapbulsync::Service* lapbul_;
  tks::TksService* tks_;
  std::mutex register_mu_;
};

}  // namespace rovalt::ltbpr
