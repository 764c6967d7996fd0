#pragma once
// Row-level work on a report's segment tables and on the two core tables the debtor screens edit:
// reading with filters, distinct values, saving one row (with the CIF cascade of a credit row),
// deleting by key; the send flags and their cascade; the regulator's error file; the summaries,
// the history search, the raw table operations and the two registers. Free functions over the
// service's pool and names, so each operation copies them once at its start (a reconnect
// re-points later operations, never a running one).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "modules/slik/slik_service.h"
#include "pkg/response/json.h"

namespace rovalt::slik {

// Refused client identifiers and missing report prefixes of the segment endpoints (HTTP 400).
struct SegmentBadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

struct SegmentConfig {
  std::string Table;
  std::vector<std::string> PKs;
};

// Route key → segment, the eleven editable tables.
const std::map<std::string, SegmentConfig>& SegmentMap();

// id, status_kirim, then the registry's columns of the template (nama_nasabah after cif for F01).
json::OrderedJson getSlikColumnMetadata(const std::string& table);

// "`<table>`" or "`<prefix>_<table>`", qualified by the reporting database when `selector` is
// "pelaporan" (any case) or a prefix is given. Identifiers are checked as they are quoted.
std::string resolveTable(const std::string& reporting, const std::string& selector,
                         const std::string& prefix, const std::string& table);

// The table a read addresses: prefix, else the period's YYYYMM routine report, else the bare
// template. Throws SegmentBadRequest for a prefix or period of other characters (a period is
// digits, with or without "-", of at least a month), rovalt::NotFound "Tabel laporan <name> tidak
// ditemukan" when the addressed report table does not exist.
std::string ResolveTableRef(const SlikService& svc, const std::string& periode,
                            const std::string& prefix, const std::string& tmpl);

struct DynamicGetPlan {
  std::string select_sql;  // rows, with LIMIT where asked
  std::vector<db::Value> args;
  int64_t total = 0;
};

// Checks the filters and builds the row query (with its F01 fallback already applied when the
// joined form does not run); counts the total. Throws SegmentBadRequest or rovalt::Error
// "gagal query <table>: <cause>".
DynamicGetPlan PlanDynamicGet(const SlikService& svc, const std::string& tmpl,
                              const std::string& periode, const std::string& prefix,
                              const std::vector<std::string>& pks, int64_t page, int64_t limit,
                              const std::map<std::string, std::string>& filters);

// One result cell as a segment row value: numbers stay numbers, texts and DECIMAL text, dates
// "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS", NULL null.
json::OrderedJson SegmentCell(const db::Column& column, const std::optional<std::string>& cell);

std::vector<json::OrderedJson> GetDistinctValues(const SlikService& svc, const std::string& tmpl,
                                                 const std::string& periode,
                                                 const std::string& prefix,
                                                 const std::string& column);

struct CifCascadeResult {
  std::string OldCif, NewCif, Mode;
  std::map<std::string, int64_t> Affected;
  json::OrderedJson ToJson() const;
};
std::string SummaryMessage(const std::optional<CifCascadeResult>& r);

struct PostResult {
  std::string mode;
  std::optional<CifCascadeResult> cascade;
  bool changed = true;  // false: the row already held every value (or nothing was to be set)
};
// A column's name as a field in a message: "Tanggal Mulai" for tanggal_mulai, "Detail" for
// flag_detail (the segment screens' labels).
std::string SegmentFieldLabel(const std::string& column);
// One save in one transaction. Every value is checked against its column first
// (utils::FitRow): one that does not fit throws utils::FieldMisfit and nothing is written.
// Throws SegmentBadRequest / rovalt::Error.
PostResult DynamicPost(const SlikService& svc, const std::string& tmpl, const json::Json& body,
                       const std::vector<std::string>& pks);
void DynamicDelete(const SlikService& svc, const std::string& tmpl, const json::Json& body,
                   const std::vector<std::string>& pks);

// The CIF cascade on `conn` (inside the caller's transaction).
std::optional<CifCascadeResult> CascadeCifChange(db::Conn& conn, const SlikService& svc,
                                                 const std::string& prefix,
                                                 const std::string& no_rekening,
                                                 const std::string& old_cif,
                                                 const std::string& new_cif);

// Lower-cased SQL type by column name (ordered as the table has them); empty when unreadable.
std::vector<std::pair<std::string, std::string>> loadColumnTypes(db::Conn& conn,
                                                                 const std::string& ref);
// `checked`: the value goes through utils::FitRow next (a manual save), so a text is not cut to
// the column and an unreadable date goes on as sent, for the check to refuse.
db::Value normalizeValue(const std::string& column, const json::Json& value,
                         const std::string& type, bool checked = false);
db::Value JsonToValue(const json::Json& v);

// ── Send flags ──
std::vector<std::string> dedupeTrimmedValues(const std::vector<std::string>& values);
bool pelaporanTableHasStatusKirim(const SlikService& svc, const std::string& table);

struct CascadeStatusKirimResult {
  std::map<std::string, int64_t> Counts;
  int64_t TotalRekening = 0, TotalCif = 0;
  json::OrderedJson ToJson() const;
};
// A refused request of the flag operations (HTTP 400 "99").
struct FlagError : Error {
  using Error::Error;
};
void UpdateStatusKirimAll(const SlikService& svc, const std::string& prefix, int64_t value);
void UpdateStatusKirimTable(const SlikService& svc, const std::string& prefix,
                            const std::string& table, int64_t value);
CascadeStatusKirimResult UpdateStatusKirimCascade(const SlikService& svc, std::string prefix,
                                                  int64_t value,
                                                  const std::vector<std::string>& accounts,
                                                  const std::vector<std::string>& cifs,
                                                  bool reset_all_first);

// ── Regulator error file ──
struct EtlerrRecord {
  std::optional<int64_t> rowNum;
  std::map<std::string, std::string> fields;
  std::vector<std::pair<std::string, std::string>> errors;
  bool matched = false;
};
std::string DetectEtlerrSegment(const std::string& filename);
std::vector<EtlerrRecord> parseEtlerrContent(const std::string& text,
                                             const std::vector<std::string>& columns);
const std::vector<std::string>& EtlerrColumns(const std::string& segment);
// The reply object; throws FlagError for an unknown segment or a missing table.
json::OrderedJson ProcessEtlerr(const SlikService& svc, const std::string& filename,
                                const std::string& bytes, const std::string& prefix);

}  // namespace rovalt::slik
