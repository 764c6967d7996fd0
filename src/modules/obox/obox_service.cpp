/*
 * Keeps OBOX reports as a set of tables sharing one prefix plus one row in the status_pelaporan
 * register. Creation goes from trimmed request text to a checked date, then to the prefix, the
 * tables and last the row; deletion reads the prefix back from the row and removes the tables
 * before it. Each operation takes one target record from Target() and uses it to its end. Creation
 * and deletion hold register_mu_, while status changes and period lookups run without it.
 */
#include "modules/obox/obox_service.h"

#include <chrono>

#include <array>
#include <cstdio>
#include <vector>

#include "http/handler_util.h"
#include "modules/common/register_status.h"
#include "modules/common/report_tables.h"
#include "modules/obox/obox_forms.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

// Slot 0 is empty so that a month number indexes its own name directly: 1 gives Januari, 12 gives
// Desember.
constexpr std::array<std::string_view, 13> kMonthNames = {
    "",     "Januari", "Februari", "Maret",     "April",   "Mei",     "Juni",
    "Juli", "Agustus", "September", "Oktober", "November", "Desember"};

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// Century years are leap only when divisible by 400: 2000 and 2024 are leap, 1900 is not.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A calendar date: the register's period names a real day, or the fortnight it covers is none.
bool IsRealDate(int64_t y, int64_t m, int64_t d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // These bounds must come before the lookup below, which reads kDays[m - 1]. The ceiling of 9999
  // also keeps the year to four digits, so a period is exactly eight characters long.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= (m == 2 && IsLeap(y) ? 29 : kDays[m - 1]);
}

// Text that is no decimal integer counts as 0 (and so as no date).
int64_t IntOr0(const std::string& s) { return http::ParseInteger(s).value_or(0); }

// The width is a minimum and nothing is cut off: Padded(7, 2) is "07", while Padded(123, 2) stays
// "123".
std::string Padded(int64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%0*lld", width, static_cast<long long>(n));
  return buf;
}

}  // namespace

std::string NamaLaporan(int year, int month, int day) {
  // A month outside 0 to 12 gets an empty name instead of reading past the array.
  const std::string_view name = month >= 0 && month <= 12 ? kMonthNames[month] : "";
  return "Pelaporan " + std::to_string(day) + " " + std::string(name) + " " +
         std::to_string(year);
}

OboxService::OboxService(std::shared_ptr<service::ReportTargetHolder> target)
    : target_(std::move(target)) {}

std::shared_ptr<const service::ReportTarget> OboxService::Target() const {
  return target_->Connected();
}

LaporanCreated OboxService::CreateLaporan(const Context& ctx, const CreateLaporanRequest& req) {
  // Trimming comes first, so a field of blanks alone is refused as missing.
  const std::string tahun = Trim(req.tahun), bulan = Trim(req.bulan), tanggal = Trim(req.tanggal);
  if (tahun.empty() || bulan.empty() || tanggal.empty())
    throw BadRequest("Tahun, bulan, dan tanggal wajib diisi");
  // The values stay 64-bit until IsRealDate has accepted them, so the narrowing to int further
  // down cannot lose anything. A month of "abc" becomes 0 and is reported as "2025-00-05" for year
  // 2025, day 5.
  const int64_t y = IntOr0(tahun), m = IntOr0(bulan), d = IntOr0(tanggal);
  if (!IsRealDate(y, m, d))
    throw BadRequest("Tanggal laporan tidak valid: " + Padded(y, 4) + "-" + Padded(m, 2) + "-" +
                     Padded(d, 2));
  const std::string code = Trim(req.kode_laporan);
  if (!code.empty() && code != kModuleCode) throw BadRequest("kode_laporan harus OBOX");

  LaporanCreated r;
  r.kode_laporan = std::string(kModuleCode);
  // Year 2025, month 1, day 31 and an empty kind give the period "20250131" and the prefix
  // "20250131_0".
  r.periode = Padded(y, 4) + Padded(m, 2) + Padded(d, 2);
  r.nama_laporan = NamaLaporan(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  r.jenis_pelaporan = Trim(req.jenis_pelaporan).empty() ? "0" : Trim(req.jenis_pelaporan);
  r.nomor_surat = req.nomor_surat;
  r.prefix_table = r.periode + "_" + r.jenis_pelaporan;
  // The kind is the caller's text and ends up in table names, so the whole prefix is checked
  // before any statement is built from it.
  if (!IsValidPrefix(r.prefix_table))
    throw BadRequest("jenis_pelaporan tidak valid untuk nama tabel: " + r.jenis_pelaporan);
  const std::string creator = Trim(req.dibuat_oleh).empty() ? "System" : Trim(req.dibuat_oleh);

  // Taken before the duplicate check and held until return; otherwise two equal requests could
  // both find no report and build the same tables.
  std::lock_guard lock(register_mu_);
  const auto t = Target();

  if (service::ReportExists(*t, r.kode_laporan, r.periode, r.jenis_pelaporan, r.prefix_table))
    throw BadRequest("Laporan dengan periode " + r.periode + " dan jenis pelaporan " +
                     r.jenis_pelaporan + " sudah ada.");
  service::EnsureReportingDatabase(*t);

  service::MadeTables made(*t, "OBOX");
  // `templates` and `likes` run in parallel, index for index. All templates are resolved before
  // the first table is made, so a missing one is refused with nothing to undo.
  std::vector<std::string_view> templates;
  for (const auto& f : Forms()) templates.push_back(f.tmpl);
  templates.push_back(kUnstructuredTemplate);
  // A template is made by Patch Master; without it the copy would fail on the database's own
  // words, which tell the staff nothing of what to do. A bank not yet patched is the caller's
  // state to mend, refused as the other modules refuse it.
  // The resolver answers the bare name when no schema holds the template.
  std::vector<std::string> likes;
  for (std::string_view tmpl : templates) {
    likes.push_back(ResolveObxTable(t->pool, t->main_name, tmpl));
    if (likes.back() == db::QuoteIdent(tmpl))
      throw BadRequest("Tabel template " + std::string(tmpl) + " belum ada di database " +
                       t->main_name + "; " + std::string(service::kRunPatchMaster));
  }
  for (size_t i = 0; i < templates.size(); ++i) {
    const std::string table = r.prefix_table + "_" + std::string(templates[i]);
    // CreateLike reports failure by returning a cause; an empty optional means the table was made.
    if (auto cause = made.CreateLike(ctx, table, likes[i]))
      throw Error("gagal membuat tabel " + table + ": " + *cause);
  }

  try {
    // The row comes last, so it appears only once its tables exist. Year and month are passed as
    // trimmed text: a month sent as "1" is still "1" here, though the period holds "01".
    r.id = service::InsertRegisterRow(*t, r, tahun, bulan, creator, "OBOX");
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [OBOX] Gagal insert status_pelaporan: {}", e.what());
    // The tables go while the lock is still held, so a retry of the same report does not meet
    // leftovers.
    made.DropAll();
    throw Wrap("gagal menyimpan status pelaporan", e);
  }
  utils::ClearSchemaProbeCaches();
  ROVALT_LOG("✅ [OBOX] Laporan baru berhasil dibuat (ID: {}, Prefix: {})", r.id, r.prefix_table);
  return r;
}

bool OboxService::DeleteLaporan(const Context& ctx, int64_t id) {
  std::lock_guard lock(register_mu_);
  const auto t = Target();
  std::optional<std::string> stored;
  try {
    // The caller gives only an id; the prefix that decides which tables are dropped comes from the
    // register, restricted to OBOX rows.
    stored = service::RegisterPrefix(*t, kModuleCode, id);
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca laporan", e);
  }
  if (!stored) return false;
  const std::string prefix = Trim(*stored);
  // A row without a prefix owns no tables; one whose prefix breaks the rule must never name
  // tables to drop.
  if (prefix.empty()) return false;
  if (!IsValidPrefix(prefix)) throw Error("prefix laporan tidak valid: " + prefix);
  ROVALT_LOG("🗑️ [OBOX] Menghapus laporan ID={} (prefix: {})...", id, prefix);

  // Last point at which the context is consulted: it is not passed to the calls below, so the drop
  // and the row deletion follow without a check between them.
  ctx.Check();
  service::DropReportTables(*t, prefix, service::ListReportTables(*t, prefix, "obx_"));
  // The row goes after the tables, so a failed drop leaves it in place and the deletion can be
  // repeated. A count of zero gives false, the same answer as an id not found above.
  const uint64_t deleted = service::DeleteRegisterRow(*t, kModuleCode, id, prefix, false, "OBOX");
  if (deleted == 0) return false;
  ROVALT_LOG("✅ [OBOX] Berhasil menghapus laporan ID={} dan seluruh tabel pelaporan terkait", id);
  return true;
}

void OboxService::UpdateStatusLaporan(const Context&, int64_t id, const std::string& status_in,
                                      const std::string& prefix_in,
                                      const std::string& periode_in) {
  const std::string status = Trim(status_in), prefix = Trim(prefix_in),
                    periode = Trim(periode_in);
  if (status.empty()) throw BadRequest("status_lapor pelaporan wajib diisi");
  const auto key = service::StatusKey(id, prefix, periode);
  if (!key) throw BadRequest("Identitas laporan (ID/Prefix/Periode) wajib diisi");
  service::ApplyRegisterStatus(*Target(), kModuleCode, status, *key, "OBOX");
}

std::optional<std::string> OboxService::FindReportPeriode(const Context&,
                                                          const std::string& prefix) {
  const auto t = Target();
  db::ResultSet rs;
  try {
    // IFNULL turns a NULL period into empty text, so nullopt means that no row matched and an
    // empty string that the row has no period.
    rs = t->pool->Query("SELECT IFNULL(periode, '') FROM " +
                            db::QuoteIdent(t->main_name, "status_pelaporan") +
                            " WHERE kode_laporan = ? AND prefix_table = ? ORDER BY id DESC LIMIT 1",
                        {std::string(kModuleCode), Trim(prefix)});
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca laporan", e);
  }
  if (rs.rows.empty()) return std::nullopt;
  return Trim(rs.rows[0][0].value_or(""));
}

void EnsureObxTargetTable(const Context& ctx, const db::PoolPtr& pool, const std::string& main,
                          const std::string& reporting, const std::string& target,
                          std::string_view tmpl) {
  if (!pool) return;
  try {
    // Acquiring inside the try gives a failure to get a connection the same message, with the
    // table name, as a failed creation. The wait is limited to 30 seconds at most.
    db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::seconds(30)));
    // The qualified call takes a connection first, which selects the other overload and not this
    // function again.
    obox::EnsureObxTargetTable(conn, pool, std::string_view(main), std::string_view(reporting),
                               std::string_view(target), tmpl);
  } catch (const std::exception& e) {
    throw Error("gagal membuat tabel " + target + ": " + e.what());
  }
}

}  // namespace rovalt::obox
