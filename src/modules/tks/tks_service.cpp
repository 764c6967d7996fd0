/*
 * Loads, completes, saves and deletes reports on a database target that can be switched while the
 * service runs. Operations start by copying the target with getDB, so each finishes on the
 * database it began with even if SetDB changes it meanwhile. Saving recomputes the ratings from
 * the factors and pillars before the row is written. Loading starts from the stored row, fills its
 * gaps from the bank profile, and falls back to a default report when there is no row. After a
 * switch, a background thread creates the table and runs the registered checks.
 */
#include "modules/tks/tks_service.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "modules/tks/tks_repository.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// Gives the same form as the times read from the database, such as "2025-12-31T10:00:00+07:00";
// the inserted colon turns strftime's "+0700" into "+07:00".
std::string NowText() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string s(buf);
  if (s.size() >= 5) s.insert(s.size() - 2, ":");
  return s;
}

// The struct counts years from 1900 and months from 0, so callers add 1900 and 1.
std::tm Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The number at the start of `s` when `s` is all digits; nullopt otherwise.
std::optional<int> Digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Builds the number digit by digit: "2025" goes 2, 20, 202, 2025. An int holds any nine
    // digits, so callers keep the text short; they pass at most eight.
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// "2025-12-31" becomes "20251231". Nothing is validated here, so other text comes back with only
// its dashes and outer blanks removed.
std::string NormalizePeriode(std::string_view periode) {
  std::string out;
  for (char c : utils::TrimSpace(periode))
    if (c != '-') out += c;
  return out;
}

void CheckPeriode(std::string_view periode) {
  const std::string p = NormalizePeriode(periode);
  bool ok = p.size() == 8 && Digits(p).has_value();
  if (ok) {
    // Dereferencing is fine here because all eight characters are already known to be digits.
    const int y = *Digits(p.substr(0, 4)), m = *Digits(p.substr(4, 2)), d = *Digits(p.substr(6, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month range is tested before kDays is indexed, and short-circuiting keeps month 0 or 13
    // out of the array. 20240229 passes because February gets 28 + 1 days, while 19000229 fails,
    // as 1900 is divisible by 100 but not by 400.
    ok = y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  }
  if (!ok) throw InvalidInput("periode tidak valid: " + std::string(periode) + " (harus YYYYMMDD)");
}

// Total assets matter only while core capital is below 50 billion: 6 billion with assets of 25
// billion gives "B", and with assets of 9 billion "A". The limits belong to the higher class, so
// exactly 50 billion is "C" and exactly 80 billion is "D".
std::string CalculateBobotBPR(int64_t modal_inti, int64_t total_aset) {
  if (modal_inti < 50'000'000'000LL) return total_aset < 10'000'000'000LL ? "A" : "B";
  if (modal_inti < 80'000'000'000LL) return "C";
  return "D";
}

TksService::TksService(db::PoolPtr pool, std::string main_name, SettingFn settings)
    : pool_(std::move(pool)), settings_(std::move(settings)) {
  main_ = Trim(main_name);
  // A blank name falls back to a fixed one. The reporting database name is derived by suffix here
  // and again in SetDB, so the two places must stay alike.
  if (main_.empty()) main_ = "bpr_db";
  pelaporan_ = main_ + "_pelaporan";
}

// The background thread uses this object, so it has to finish before the members go away.
// Destroying a std::thread that is still joinable would also end the process.
TksService::~TksService() {
  std::lock_guard<std::mutex> g(bg_mu_);
  if (bg_.joinable()) bg_.join();
}

// Copies pool and names under one lock, so a caller never sees the new pool with the old names.
TksService::Target TksService::getDB() const {
  std::shared_lock<std::shared_mutex> l(mu_);
  return {pool_, main_, pelaporan_};
}

void TksService::SetDB(db::PoolPtr pool, const std::string& main_name) {
  const std::string name = Trim(main_name);
  {
    std::unique_lock<std::shared_mutex> l(mu_);
    // A null pool or a blank name means "keep the current one". When both are missing, nothing
    // changes and no check is started.
    if (!pool && name.empty()) return;
    if (pool) pool_ = std::move(pool);
    if (!name.empty()) {
      main_ = name;
      pelaporan_ = name + "_pelaporan";
    }
    // Cleared under the same lock that installs the new target, so EnsureTables cannot take the
    // old result for the new database.
    tables_ensured_ = false;
  }
  // One task at a time: the previous check ends before the next starts, so two reconnects in a
  // row never race each other's checks.
  std::lock_guard<std::mutex> g(bg_mu_);
  // This can block until the running check ends. `mu_` has been released by now, and must be,
  // because that check takes it in EnsureTables and would otherwise wait forever.
  if (bg_.joinable()) bg_.join();
  bg_ = std::thread([this] {
    const Context ctx;
    // An exception that leaves a thread function ends the process, so each step catches its own. A
    // failed table creation does not hold back the checks, and one failing check does not stop the
    // next.
    try {
      EnsureTables(ctx);
    } catch (const std::exception&) {
    }
    for (const auto& check : checks_) {
      try {
        check(ctx);
      } catch (const std::exception&) {
      }
    }
  });
}

// The function is copied under the lock but called after it is released, so a slow lookup does not
// hold up SetDB. A missing function or a failed lookup reads as an empty setting.
std::string TksService::Setting(const char* key) const {
  SettingFn fn;
  {
    std::shared_lock<std::shared_mutex> l(mu_);
    fn = settings_;
  }
  if (!fn) return "";
  try {
    return Trim(fn(key));
  } catch (const std::exception&) {
    return "";
  }
}

// The statement runs without the lock, so two callers may both send it; IF NOT EXISTS turns the
// second into a no-op. After a failure the flag stays false and the next call tries again.
void TksService::EnsureTables(const Context& ctx) {
  Target t;
  {
    std::shared_lock<std::shared_mutex> l(mu_);
    if (tables_ensured_) return;
    t = {pool_, main_, pelaporan_};
  }
  if (!t.pool) throw Error("koneksi database belum diinisialisasi");
  ctx.Check();
  try {
    repo::CreateReportTable(*t.pool, t.main);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Catatan EnsureTables tks_laporan: {}", e.what());
    throw;
  }
  std::unique_lock<std::shared_mutex> l(mu_);
  // A reconnect meanwhile pointed the service elsewhere: that target is still unchecked.
  if (pool_ == t.pool && main_ == t.main) tables_ensured_ = true;
}

std::vector<TksLaporanHeader> TksService::ListLaporan(const Context& ctx) {
  const Target t = getDB();
  if (!t.pool) throw Error("database belum terkoneksi");
  try {
    // A failure here is ignored because the table may exist already even if creating it is
    // refused. If it does not, the query below throws.
    EnsureTables(ctx);
  } catch (const std::exception&) {
  }
  return repo::SelectHeaders(*t.pool, t.main);
}

// Sources are tried in order: settings, office tables, the LAPBUL forms, then fixed fallbacks.
// Failed database and LAPBUL lookups are swallowed, so a profile is returned even when none of
// them answers.
BankProfile TksService::FetchRealBankProfile(const Context& ctx, const std::string& periode) {
  BankProfile b;
  b.bobot_bpr = "B";
  // The first non-blank setting wins, so the order of the keys is their priority. The same holds
  // for the names below.
  for (const char* k : {"LBI_SANDI_BANK", "APP_SANDI_BANK"})
    if (b.sandi_bank.empty()) b.sandi_bank = Setting(k);
  for (const char* k : {"APP_NAMA_LEMBAGA", "LBI_NAMA_BANK", "APP_NAMA_BANK", "NAMA_BANK"})
    if (b.nama_bank.empty()) b.nama_bank = Setting(k);

  const Target t = getDB();
  // Without a database both amounts stay 0 and the weight stays "B"; the fallback amounts further
  // down are not applied.
  if (!t.pool) {
    if (b.sandi_bank.empty()) b.sandi_bank = "600000";
    if (b.nama_bank.empty()) b.nama_bank = "PT BPR";
    b.modal_inti = 0;
    b.total_aset = 0;
    return b;
  }
  db::Pool& pool = *t.pool;

  if (b.sandi_bank.empty() || b.nama_bank.empty()) {
    try {
      if (auto o = repo::FirstOfficeWithBankCode(pool, t.pelaporan)) {
        if (b.sandi_bank.empty()) b.sandi_bank = Trim(o->sandi_bank);
        if (b.nama_bank.empty()) b.nama_bank = Trim(o->nama_kantor);
      }
    } catch (const std::exception&) {
    }
    // The reporting database is asked first; only a name that is still missing is looked up in the
    // main database.
    if (b.nama_bank.empty()) {
      try {
        if (auto n = repo::FirstOfficeName(pool, t.main)) b.nama_bank = Trim(*n);
      } catch (const std::exception&) {
      }
    }
  }

  // The LAPBUL bank profile and balance sheet of the period, through LAPBUL's data service.
  std::optional<lapbulsync::Service::ProfileForms> forms;
  if (lapbul_) {
    try {
      forms = lapbul_->ReadProfileForms(ctx, periode);
    } catch (const std::exception&) {
    }
  }
  if (forms && forms->form00) {
    const auto& r = *forms->form00;
    // The form only fills in a missing bank code, but its name, address and telephone replace what
    // was found before whenever they are not blank.
    if (b.sandi_bank.empty() && !Trim(r.sandi_bpr).empty()) b.sandi_bank = Trim(r.sandi_bpr);
    if (!Trim(r.nama_bpr).empty()) b.nama_bank = Trim(r.nama_bpr);
    if (!Trim(r.alamat_bpr).empty()) b.alamat_bank = Trim(r.alamat_bpr);
    if (!Trim(r.no_telepon).empty()) b.no_telp_bank = Trim(r.no_telepon);
  }
  if (forms && forms->form01) {
    for (const auto& row : *forms->form01) {
      if (row.sandi_pos.size() != 10) continue;
      if (row.sandi_pos == "1000000000")
        b.total_aset = static_cast<int64_t>(row.jumlah);
      else if ((row.sandi_pos == "3000000000" || row.sandi_pos == "3100000000") && b.modal_inti == 0)
        b.modal_inti = static_cast<int64_t>(row.jumlah);
    }
  }

  if (b.sandi_bank.empty()) b.sandi_bank = "600001";
  if (b.nama_bank.empty()) b.nama_bank = "PT BPR";
  // Negative amounts are replaced as well as zero. With both fallbacks in place the weight comes
  // out as "B", since 6 billion is below 50 billion and 25 billion is not below 10 billion.
  if (b.modal_inti < 1) b.modal_inti = 6'000'000'000LL;
  if (b.total_aset < 1) b.total_aset = 25'000'000'000LL;
  b.bobot_bpr = CalculateBobotBPR(b.modal_inti, b.total_aset);
  return b;
}

TksFullData TksService::initDefaultFullData(const Context& ctx, const std::string& periode) {
  const std::string p = NormalizePeriode(periode);
  const std::tm now = Today();
  int tahun = now.tm_year + 1900, semester = 2;
  // More than five characters are needed for both month digits to be there. "20250630" gives 2025
  // and semester 1, "20251231" semester 2. A year that is not numeric keeps the current one, and a
  // month that is not numeric counts as 0, hence semester 1.
  if (p.size() > 5) {
    tahun = Digits(p.substr(0, 4)).value_or(tahun);
    semester = Digits(p.substr(4, 2)).value_or(0) < 7 ? 1 : 2;
  }
  const BankProfile b = FetchRealBankProfile(ctx, p);
  const std::string bobot = b.bobot_bpr.empty() ? "B" : b.bobot_bpr;
  // The `true` has to agree with status_audit_ekstern = 1 set below, because SaveLaporan derives
  // this argument from that field.
  const GcgComposite g = CalculateCompositeGcg({}, bobot, true);
  const RiskComposite r = CalculateCompositeRisk({});

  TksFullData d;
  TksLaporanHeader& h = d.header;
  h.id = 0;
  h.periode = p;
  h.tahun = tahun;
  h.semester = semester;
  h.sandi_bank = b.sandi_bank;
  h.nama_bank = b.nama_bank;
  h.alamat_bank = b.alamat_bank;
  h.no_telp_bank = b.no_telp_bank;
  h.modal_inti = b.modal_inti;
  h.total_aset = b.total_aset;
  h.bobot_bpr = bobot;
  h.jenis_laporan = "0";
  h.status_audit_ekstern = 1;
  ApplyComposites(h, g, r);
  h.status_lapor = "Draft";
  h.created_at = h.updated_at = NowText();
  d.gcg_factors = g.factors;
  d.risk_pillars = r.pillars;
  d.transparansi = json::Json::object();
  return d;
}

// No database, a failed query and a missing row all lead to the default report, which is only
// returned and not stored. Values completed below are not written back to the row either.
TksFullData TksService::GetLaporanByPeriode(const Context& ctx, const std::string& periode) {
  const std::string p = NormalizePeriode(periode);
  const Target t = getDB();
  if (!t.pool) return initDefaultFullData(ctx, p);
  std::optional<repo::StoredRow> row;
  try {
    row = repo::SelectByPeriode(*t.pool, t.main, p);
  } catch (const std::exception&) {
  }
  if (!row) return initDefaultFullData(ctx, p);

  TksFullData d;
  d.header = row->header;
  TksLaporanHeader& h = d.header;
  const BankProfile b = FetchRealBankProfile(ctx, p);
  // Some stored values count as not filled in and give way to the profile, but only if the profile
  // holds something better than its own fallback. The blocks below follow the same pattern.
  if ((h.sandi_bank.empty() || h.sandi_bank == "600001") && !b.sandi_bank.empty() && b.sandi_bank != "600001")
    h.sandi_bank = b.sandi_bank;
  if ((h.nama_bank.empty() || h.nama_bank == "PT BPR" || h.nama_bank == "PT BPR BANK ROVALT ARTHA") &&
      !b.nama_bank.empty() && b.nama_bank != "PT BPR") {
    h.nama_bank = b.nama_bank;
    // Address and telephone are looked at only when the name is being replaced, so a report with
    // its own bank name keeps them as stored.
    if (h.alamat_bank.empty() || h.alamat_bank == "Jl. Jenderal Sudirman No. 1")
      h.alamat_bank = b.alamat_bank;
    if (h.no_telp_bank.empty() || h.no_telp_bank == "(021) 555-0123") h.no_telp_bank = b.no_telp_bank;
  }
  if ((h.total_aset == 0 || h.total_aset == 120'000'000'000LL) && b.total_aset > 0 &&
      b.total_aset != 120'000'000'000LL)
    h.total_aset = b.total_aset;
  if ((h.modal_inti == 0 || h.modal_inti == 25'000'000'000LL) && b.modal_inti > 0 &&
      b.modal_inti != 25'000'000'000LL)
    h.modal_inti = b.modal_inti;
  // Computed after the amounts may have changed, so the weight fits the figures being returned and
  // not the stored ones.
  h.bobot_bpr = CalculateBobotBPR(h.modal_inti, h.total_aset);

  if (!row->raw_data_json.empty()) {
    try {
      const json::Json raw = json::Json::parse(row->raw_data_json);
      const json::Json* f = Member(raw, "gcgFactors");
      const json::Json* pl = Member(raw, "riskPillars");
      const json::Json* tr = Member(raw, "transparansi");
      // Decoded into a scratch record first, so `d` changes only once all three parts have been
      // read.
      TksFullData parsed;
      parsed.gcg_factors = f ? FactorsFromJson(*f) : std::vector<GcgFactorResult>{};
      parsed.risk_pillars = pl ? PillarsFromJson(*pl) : std::vector<RiskPillarResult>{};
      parsed.transparansi = tr ? TransparansiFromJson(*tr) : json::Json();
      d.gcg_factors = std::move(parsed.gcg_factors);
      d.risk_pillars = std::move(parsed.risk_pillars);
      d.transparansi = std::move(parsed.transparansi);
    } catch (const std::exception&) {
      // Stored JSON that can't be read counts as no data, and the empty lists are then filled with
      // defaults below.
      d.gcg_factors.clear();
      d.risk_pillars.clear();
      d.transparansi = nullptr;
    }
  }
  // Defaults replace only a list that is empty; a shorter list than usual is returned as stored.
  if (d.gcg_factors.empty())
    d.gcg_factors = CalculateCompositeGcg({}, h.bobot_bpr, h.status_audit_ekstern == 1).factors;
  if (d.risk_pillars.empty()) d.risk_pillars = CalculateCompositeRisk({}).pillars;

  if (row->rasio_workpaper) {
    // With `false` as the last argument, nlohmann's parser returns a discarded value instead of
    // throwing, hence the is_discarded test. A stored JSON null counts as no work paper.
    const json::OrderedJson w = json::OrderedJson::parse(*row->rasio_workpaper, nullptr, false);
    if (!w.is_discarded() && !w.is_null()) d.rasio_workpaper = w;
  }
  // The work paper callback is asked only when the row holds none, and its failure just leaves the
  // work paper out.
  if (!d.rasio_workpaper && workpaper_) {
    try {
      d.rasio_workpaper = workpaper_(ctx, p);
    } catch (const std::exception&) {
    }
  }
  return d;
}

void TksService::CheckHeader(const Context& ctx, const json::Json& header) {
  const Target t = getDB();
  // Without a database there are no columns to compare with, so the header passes here;
  // SaveLaporan is the one that throws.
  if (!t.pool) return;
  try {
    EnsureTables(ctx);
  } catch (const std::exception&) {
  }
  repo::FitHeader(*t.pool, t.main, header);
}

TksFullData TksService::SaveLaporan(const Context& ctx, SaveTksRequest req, bool* changed) {
  const Target t = getDB();
  if (!t.pool) throw Error("database belum terkoneksi");
  try {
    EnsureTables(ctx);
  } catch (const std::exception&) {
  }
  TksLaporanHeader& h = req.header;
  h.periode = NormalizePeriode(h.periode);
  if (h.periode.empty()) {
    // A save without a period is filed under today's date, zero-padded: 7 March 2025 becomes
    // "20250307".
    const std::tm now = Today();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    h.periode = buf;
  }
  // The weight comes first because the composite calculation takes it as input. Posted values for
  // the weight are overwritten, and ApplyComposites then puts the computed results into the
  // header.
  h.bobot_bpr = CalculateBobotBPR(h.modal_inti, h.total_aset);
  const GcgComposite g = CalculateCompositeGcg(req.gcg_factors, h.bobot_bpr, h.status_audit_ekstern == 1);
  const RiskComposite r = CalculateCompositeRisk(req.risk_pillars);
  ApplyComposites(h, g, r);

  std::string raw;
  try {
    // Stores the factors and pillars returned by the calculation, not the posted ones. Encoding
    // can fail, for instance because nlohmann's dump throws on text that is not valid UTF-8.
    raw = EncodeRawData(g.factors, r.pillars, req.transparansi);
  } catch (const std::exception& e) {
    throw Wrap("gagal serialize data json", e);
  }
  ctx.Check();
  try {
    const bool wrote = repo::Upsert(*t.pool, t.main, h, raw);
    // `changed` is optional and is set only after a successful write, so on an exception it keeps
    // its earlier value.
    if (changed) *changed = wrote;
  } catch (const std::exception& e) {
    throw Wrap("gagal menyimpan ke database tks_laporan", e);
  }
  // The result is put together from what was written, without reading the row again. The id and
  // both times are therefore the posted ones, and no work paper is attached.
  TksFullData d;
  d.header = h;
  d.gcg_factors = g.factors;
  d.risk_pillars = r.pillars;
  d.transparansi = std::move(req.transparansi);
  return d;
}

void TksService::DeleteLaporan(const Context& ctx, const std::string& periode) {
  const Target t = getDB();
  if (!t.pool) throw Error("koneksi database belum diinisialisasi");
  try {
    EnsureTables(ctx);
  } catch (const std::exception&) {
  }
  // The period is normalized as in SaveLaporan, so "2025-12-31" deletes the row saved as
  // "20251231".
  repo::DeleteByPeriode(*t.pool, t.main, NormalizePeriode(periode));
}

// Returns the header exactly as stored, without completing it from the bank profile. No database,
// no row and a failed query all give nullopt, so a caller can't tell them apart; a missing work
// paper becomes empty text.
std::optional<StoredReport> TksService::ReadStored(const Context&, const std::string& periode) {
  const Target t = getDB();
  if (!t.pool) return std::nullopt;
  try {
    auto row = repo::SelectByPeriode(*t.pool, t.main, NormalizePeriode(periode));
    if (!row) return std::nullopt;
    return StoredReport{row->header, row->rasio_workpaper.value_or("")};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace rovalt::tks
