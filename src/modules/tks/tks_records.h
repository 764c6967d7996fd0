#pragma once
// The records that carry a soundness-rating report between the store, the rating method and the
// page, with their JSON names. These names, and the columns of `tks_laporan`, are a stored
// contract that other subsystems read.
//
// Decoding is forgiving in the ways the page's request function needs: member names match
// without regard to letter case, an empty text stands for an absent value (the page sends null
// as ""), and indicator codes and transparency component codes are upper-cased (the page sends
// every key in lower case). A value of the wrong kind (an object for a number, a number for a
// list) throws rovalt::Error naming the member.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::tks {

struct TksIndicatorScore {
  std::string code;
  int skor = 0;
  double rasio = 0;
  std::string keterangan;
};

// Indicator code → score; absent (null in JSON) when never scored.
using ScoreMap = std::map<std::string, TksIndicatorScore>;

struct GcgFactorResult {
  int factor_num = 0;
  std::string code, title;
  double bobot = 0;
  double nilai_struktur = 0, nilai_proses = 0, nilai_hasil = 0;
  double penjumlahan_sph = 0, total_nilai_faktor = 0;
  std::string kesimpulan;
  std::optional<ScoreMap> scores;
};

struct RiskPillarResult {
  int pillar_num = 0;
  std::string name, form_main;
  int tingkat_risiko_netto = 0, tingkat_risiko_inheren = 0, tingkat_kpmr = 0;
  std::string analisis;
  std::optional<ScoreMap> inheren_scores, kpmr_scores;
};

struct TksLaporanHeader {
  int64_t id = 0;
  std::string periode;
  int tahun = 0, semester = 0;
  std::string sandi_bank, nama_bank, alamat_bank, no_telp_bank;
  int64_t modal_inti = 0, total_aset = 0;
  std::string bobot_bpr;
  std::string jenis_laporan, no_surat;
  int status_audit_ekstern = 0;
  double nilai_komposit_gcg = 0;
  int peringkat_komposit_gcg = 0;
  std::string predikat_gcg;
  int peringkat_komposit_risiko = 0;
  std::string predikat_risiko;
  std::string analisis_umum_gcg, analisis_umum_risiko;
  std::string status_lapor;
  // Date-time texts with the local zone offset ("2025-12-31T10:00:00+07:00"); absent is the
  // zero time.
  std::string created_at, updated_at;
};

// The zero time of a header that never had one.
inline constexpr const char* kZeroTime = "0001-01-01T00:00:00Z";

struct TksFullData {
  TksLaporanHeader header;
  std::vector<GcgFactorResult> gcg_factors;
  std::vector<RiskPillarResult> risk_pillars;
  // Component code → rows (flat objects); null when the report has none.
  json::Json transparansi;
  // The ratio work paper, left out of the JSON when absent.
  std::optional<json::OrderedJson> rasio_workpaper;
};

// What the page posts to save or recompute a report; other members are ignored.
struct SaveTksRequest {
  TksLaporanHeader header;
  std::vector<GcgFactorResult> gcg_factors;
  std::vector<RiskPillarResult> risk_pillars;
  json::Json transparansi;
};

json::OrderedJson ToJson(const TksIndicatorScore& s);
json::OrderedJson ToJson(const std::optional<ScoreMap>& m);
json::OrderedJson ToJson(const GcgFactorResult& f);
json::OrderedJson ToJson(const RiskPillarResult& p);
json::OrderedJson ToJson(const TksLaporanHeader& h);
json::OrderedJson ToJson(const TksFullData& d);
// The headers of the list; null when there is none.
json::OrderedJson ToJson(const std::vector<TksLaporanHeader>& list);

// Throw rovalt::Error on a value of the wrong kind (see above).
TksLaporanHeader HeaderFromJson(const json::Json& j);
std::vector<GcgFactorResult> FactorsFromJson(const json::Json& j);
std::vector<RiskPillarResult> PillarsFromJson(const json::Json& j);
// The transparency object: null stays null; component codes upper-cased.
json::Json TransparansiFromJson(const json::Json& j);
SaveTksRequest SaveRequestFromJson(const json::Json& j);

// The stored JSON column of a report: exactly "gcgFactors", "riskPillars", "transparansi".
std::string EncodeRawData(const std::vector<GcgFactorResult>& factors,
                          const std::vector<RiskPillarResult>& pillars, const json::Json& transparansi);

// A member of an object by name: the exact name first, else one that differs only in letter
// case; nullptr when absent or when `obj` is no object.
const json::Json* Member(const json::Json& obj, std::string_view name);

}  // namespace rovalt::tks
