#pragma once
// The CRS service: the institution's tax settings, the report register and summary, the year's
// deposits read from the core, the domestic and international calculations, the review lists
// and corrections, and the three exports. One instance for the process, built by the module.
//
// Thread-safe: the only state is the core database's name (under its own lock); every operation
// asks the pool set for the main pool when it runs. Failures throw rovalt::Error with the
// Indonesian text the endpoint shows; InvalidInput marks the caller's fault (400 "40"), any
// other error is a server fault (500 "50"). The tables live in the core database.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/crs/crs_document.h"
#include "modules/crs/crs_records.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/db_column_helper.h"

namespace rovalt::crs {

// What a domestic calculation did: rows written, of them included, and rows of the year that
// this run did not take again and that were marked out of the report.
struct DomestikResult {
  int64_t saved = 0, included = 0, excluded = 0;
};

// What an international calculation did: rows written, and included rows of the year that this
// run did not take again and that were marked out of the report.
struct InternasionalResult {
  int64_t saved = 0, excluded = 0;
};

// Where a first-generation core keeps the year-end snapshot.
struct SnapshotRef {
  std::string schema, suffix;
};

// The year's review list, in ListDomestik's order and with its values, read one row at a time
// as the database sends it (CrsService::OpenDomestik). Holds a connection until destroyed.
class DomestikRows {
 public:
  // The next record; false after the last. Throws DbError when the reading breaks off.
  bool Next(CrsDomestikItem& out);

 private:
  friend class CrsService;
  std::unique_ptr<db::Conn::Cursor> cursor_;
  std::map<std::string, std::vector<CrsControllingPerson>> persons_;
  db::Row row_;
};

// The year's international rows in ListInternasional's order, read one row at a time as the
// database sends it (CrsService::OpenInternasional). Holds a connection until destroyed.
class InternasionalRows {
 public:
  // The next record; false after the last. Throws DbError when the reading breaks off.
  bool Next(CrsInternasionalItem& out);
  // The record's balance and interest as the table stores them (DECIMAL text, not a binary
  // float's rendering); empty when the server sent none.
  const std::string& stored_saldo() const { return saldo_; }
  const std::string& stored_bunga() const { return bunga_; }

 private:
  friend class CrsService;
  std::unique_ptr<db::Conn::Cursor> cursor_;
  std::map<std::string, std::vector<CrsControllingPerson>> persons_;
  db::Row row_;
  std::string saldo_, bunga_;
};

class CrsService {
 public:
  // `sysparam`, `parameters` and `columns` may be null (tests of the pure rules); when set they
  // outlive the service. `main_name` is the configured core database.
  CrsService(db::DBPool* pool, service::SysParamService* sysparam,
             service::ParameterService* parameters, utils::DbColumnHelper* columns,
             std::string main_name);

  // Replaces the core database's name (reconnect listener).
  void SetDBName(const std::string& name);
  std::string DbMainName() const;
  // The main pool, or null when there is no pool set or no main pool.
  db::PoolPtr dbMain() const;

  // --- Tables (crs_tables.cpp) ---------------------------------------------------------------
  // The five CREATE TABLE IF NOT EXISTS, each by itself; a failure is printed and the rest run.
  // Without a main pool nothing happens. Never throws.
  void ensureTables(const Context& ctx);

  // --- Settings, register, summary (crs_config.cpp) ------------------------------------------
  // Never throws; unreadable settings take their defaults.
  CrsConfig GetConfig(const Context& ctx);
  // Writes the seven keys in one transaction, then refreshes them in the settings cache.
  // Throws InvalidInput for a tax number without 16 digits, Error otherwise.
  void SaveConfig(const Context& ctx, const CrsConfig& cfg);
  std::vector<CrsLaporan> ListLaporan(const Context& ctx);
  // The record as stored (defaults and id filled in). A given id that is not
  // ^[A-Za-z0-9_-]{1,64}$ throws InvalidInput; a generated id already taken gets "-2", "-3"…;
  // a given existing id updates its row, `created_at` kept.
  CrsLaporan CreateLaporan(const Context& ctx, CrsLaporan r);
  void DeleteLaporan(const Context& ctx, const std::string& id);
  CrsSummaryResponse GetSummary(const Context& ctx, const std::string& tahun);

  // --- Source data from the core (crs_source.cpp) --------------------------------------------
  bool isQXBGen2(const Context& ctx);
  std::string resolveLatestDateGen2(const Context& ctx, const std::string& tahun);
  SnapshotRef resolveLatestSnapshotGen1(const Context& ctx, const std::string& tahun);
  std::string resolveDbRE(const Context& ctx, const std::string& suffix);
  // Asked of the catalogue every time: snapshots appear while the program runs.
  bool checkTableExists(const Context& ctx, const std::string& schema, const std::string& table);
  // Every savings account, then every time deposit, with a positive year-end balance, each part
  // by account number. Throws on a missing snapshot or a failed query.
  std::vector<RawSimpananRow> loadSimpananGayaSCV(const Context& ctx, const std::string& tahun);
  // The year's movements per account. Above kMutasiScanThreshold accounts one streamed GROUP BY
  // pass over the year's movements, filtered in memory; else batches of 200. Throws
  // "gagal membaca mutasi <tabtrans|deptrans>: <cause>" when a read fails.
  std::unordered_map<std::string, MutasiAgg> loadMutasiSetahun(
      const Context& ctx, const std::string& tahun, const std::vector<std::string>& tabungan,
      const std::vector<std::string>& deposito);
  // Both paths exposed so they can be compared; `scan` forces the GROUP BY pass.
  std::unordered_map<std::string, MutasiAgg> loadMutasiSetahun(
      const Context& ctx, const std::string& tahun, const std::vector<std::string>& tabungan,
      const std::vector<std::string>& deposito, bool scan);
  static constexpr size_t kMutasiScanThreshold = 2000;
  std::unordered_map<std::string, CrsNasabahExt> loadNasabahExtMap(const Context& ctx);

  // --- Domestic calculation (crs_domestik.cpp) -----------------------------------------------
  // One transaction on a cancellable connection under the year's lock; whole or nothing.
  DomestikResult HitungDomestik(const Context& ctx, const std::string& tahun, bool include_all);

  // --- International calculation (second part of the module) ---------------------------------
  // One transaction: the taken accounts inserted or refreshed in batches, the year's other
  // included rows marked out; whole or nothing. Throws InvalidInput without a tax number.
  InternasionalResult HitungInternasional(const Context& ctx, const std::string& tahun);

  // --- Review and editing (crs_review.cpp) ---------------------------------------------------
  // The whole list in memory, sorted here (the order OpenDomestik has the database make).
  std::vector<CrsDomestikItem> ListDomestik(const Context& ctx, const std::string& tahun);
  // The same list with the customers' totals and the order made by the query, for a reader that
  // writes each record as it comes. The query has run when this returns: its failure throws here.
  std::unique_ptr<DomestikRows> OpenDomestik(const Context& ctx, const std::string& tahun);
  void UpdateDomestikItem(const Context& ctx, const CrsDomestikItem& item);
  std::vector<CrsInternasionalItem> ListInternasional(const Context& ctx, const std::string& tahun);
  // The same list for a reader that writes each record as it comes. The query has run when this
  // returns: its failure throws here.
  std::unique_ptr<InternasionalRows> OpenInternasional(const Context& ctx, const std::string& tahun);
  void UpdateInternasionalItem(const Context& ctx, const CrsInternasionalItem& item);
  // Never throws: a failed read is an empty map.
  std::map<std::string, std::vector<CrsControllingPerson>> loadControllingPersonMap(
      const Context& ctx, const std::string& tahun);
  void SaveControllingPerson(const Context& ctx, const CrsControllingPerson& p);
  void DeleteControllingPerson(const Context& ctx, int64_t id);
  std::vector<CrsNasabahExt> ListNasabahExt(const Context& ctx);
  void SaveNasabahExt(const Context& ctx, const CrsNasabahExt& e);
  void DeleteNasabahExt(const Context& ctx, const std::string& cif);
  std::vector<NasabahLookup> LookupNasabahByCIF(const Context& ctx, const std::string& q);

  // --- Exports (second part of the module) ---------------------------------------------------
  // Each reads and checks all it needs now (a refusal throws here) and writes its bytes later.
  ExportDocument ExportDomestikXML(const Context& ctx, const std::string& tahun,
                                   const std::string& urutan);
  ExportFile ExportDomestikExcel(const Context& ctx, const std::string& tahun,
                                     const std::string& urutan);
  ExportDocument ExportInternasionalXML(const Context& ctx, const std::string& tahun,
                                        const std::string& urutan);

  // The main pool or Error "koneksi database tidak tersedia".
  db::PoolPtr RequireMain() const;

 private:
  std::string Setting(const Context& ctx, const std::string& key);
  // The loaders on a given connection (the calculation's own, cancellable one).
  std::vector<RawSimpananRow> LoadSimpanan(const Context& ctx, db::Conn& conn,
                                           const std::string& tahun);
  // The same rows handed over one at a time, as the database sends them.
  void LoadSimpanan(const Context& ctx, db::Conn& conn, const std::string& tahun,
                    const std::function<void(RawSimpananRow&&)>& on_row);
  std::unordered_map<std::string, MutasiAgg> LoadMutasi(const Context& ctx, db::Conn& conn,
                                                        const std::string& tahun,
                                                        const std::vector<std::string>& tabungan,
                                                        const std::vector<std::string>& deposito,
                                                        bool scan);
  // The balance date of a history table: 31 December when it has rows then, else its latest
  // date of the year, else 31 December.
  std::string LatestHistoryDate(const Context& ctx, const std::string& table,
                                const std::string& tahun);

  db::DBPool* pool_;
  service::SysParamService* sysparam_;
  service::ParameterService* parameters_;
  utils::DbColumnHelper* columns_;
  mutable std::mutex mu_;
  std::string main_name_;
};

// --- Pure rules of the calculations (crs_rules.cpp) -------------------------------------------

// Entity tests in order: debtor kind "1"/"2"; a business number other than "", "0", "-"; group
// digits 9100–9699; a name prefix ("PT ", "PT.", "CV "…) on the trimmed upper-cased name.
bool isEntitasNasabah(const RawSimpananRow& row);
// 16 tax digits, else the card's digits, else the tax digits, else sixteen zeros.
std::string resolveIDPemegangRek(const std::string& npwp, const std::string& no_id);
// The nationality written for a holder: two characters as read; "WNA" the compliance record's
// tax country else "ID"; "WNI", "ID", "IDN", "INDONESIA" and anything else "ID".
std::string resolveKewarganegaraan(const std::string& loaded, const CrsNasabahExt& ext);
// "%s%s%07d" of year, tax number and n.
std::string formatIdentitas(const std::string& tahun, const std::string& npwp, int64_t n);
// The greatest number held in the last seven characters of the identities (0 for none).
int64_t maxIdentitasNumber(const std::vector<std::string>& identities);
// The sixteen tax digits usable in identities: not all zeros.
bool npwpUsable(const std::string& digits);
// Stable review order: included first; customer total desc; balance desc within a customer;
// equal totals by `nomor_cif` bytes.
void sortDomestik(std::vector<CrsDomestikItem>& items);

}  // namespace rovalt::crs
