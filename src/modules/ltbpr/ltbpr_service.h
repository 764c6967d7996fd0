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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/common/report_target.h"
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

// Refused input (HTTP 400 "99" with the text).
struct BadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

struct CreateLaporanRequest {
  int64_t tahun = 0, bulan = 0;
  std::string kode_laporan, jenis_pelaporan, nomor_surat, duplikasi_data;  // trimmed
  std::string dibuat_oleh;  // the signed-in user's name, never the body's
};

struct LaporanCreated {
  int64_t id = 0;
  std::string kode_laporan, nama_laporan, periode, jenis_pelaporan, nomor_surat, prefix_table;
  // Forms whose fill or copy failed: "<code> (<cause>)"; the report stands.
  std::vector<std::string> pengisian_gagal;

  // id, kodeLaporan, namaLaporan, periode, jenisPelaporan, nomorSurat[, pengisian_gagal].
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

 private:
  std::shared_ptr<const service::ReportTarget> Target() const;
  // The initial content of one new form; the failure's cause, if any.
  std::optional<std::string> Fill(const Context& ctx, const service::ReportTarget& t,
                                  std::string_view tmpl, const std::string& prefix,
                                  const std::string& kind);

  std::shared_ptr<service::ReportTargetHolder> target_;
  lapbulsync::Service* lapbul_;
  tks::TksService* tks_;
  std::mutex register_mu_;
};

}  // namespace rovalt::ltbpr
