#pragma once
// The ratio work paper of one assessment period: the record with its tabs, the default paper of
// a new period and the pure calculation of its ratios, ratings and recap. No database here.
//
// Stored form (read by other subsystems, so the keys and their order never change): one compact
// JSON object with the keys of TksRasioWorkpaper in declaration order; every tab lists its keys
// in the order of its schema in tks_workpaper.cpp. Unknown keys are ignored on decoding; absent
// ones read 0 or "".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::tks {

struct AtmrRow {
  std::string kode, nama_komponen;
  double nominal = 0, ckpn = 0, jumlah = 0, bobot = 0, atmr = 0;
  bool is_header = false;
};

// One tab: its fixed keys in their stored order, each a number, an integer or a text.
class WorkpaperTab {
 public:
  WorkpaperTab() = default;
  explicit WorkpaperTab(std::string_view tab_name);

  double N(std::string_view key) const;
  void Set(std::string_view key, double v);
  int I(std::string_view key) const;
  void SetI(std::string_view key, int v);
  std::string S(std::string_view key) const;
  void SetS(std::string_view key, std::string v);
  // Adds to a number.
  void Add(std::string_view key, double v) { Set(key, N(key) + v); }

  const json::OrderedJson& fields() const { return fields_; }
  // Takes the schema's keys from a posted object (letter case ignored); throws rovalt::Error
  // "nilai <key> harus berupa angka" / "… berupa teks" on a value of the wrong kind.
  void Decode(const json::Json& obj);

 private:
  json::OrderedJson fields_ = json::OrderedJson::object();
};

struct TksRasioWorkpaper {
  std::string periode;  // as the caller gave it
  std::string tanggal_perhitungan;
  std::string sandi_bpr, nama_bpr;
  std::string sumber_data;
  json::OrderedJson rekap_rasio = json::OrderedJson::array();
  std::vector<AtmrRow> atmr_rows;
  WorkpaperTab atmr{"atmr"}, kpmm{"kpmm"}, kap{"kap"}, npl{"npl"}, ppka{"ppka"},
      rentabilitas{"rentabilitas"}, cash_ratio{"cashRatio"}, ldr{"ldr"}, ckpn{"ckpn"};
  std::string updated_at;  // RFC 3339 with fraction and local offset
  // Which of the bank's own figures a fill could not find (the ratio stays 0); "" when none.
  // Written last and only when set, so older readers see the same keys as before.
  std::string catatan;
};

json::OrderedJson ToJson(const TksRasioWorkpaper& w);
// Throws rovalt::Error on a value of the wrong kind (see WorkpaperTab::Decode).
TksRasioWorkpaper WorkpaperFromJson(const json::Json& j);
// The stored text; nullopt when it does not decode, is no object or `updatedAt` is no RFC 3339
// date-time.
std::optional<TksRasioWorkpaper> ParseStoredWorkpaper(std::string_view text);
bool IsRfc3339(std::string_view s);
// Now, RFC 3339 with nanoseconds (trailing zeros dropped) and the local offset.
std::string NowRfc3339();

// The 36 default ATMR rows (a fresh copy each call).
std::vector<AtmrRow> GetDefaultAtmrRows();
// "DD/MM/YYYY" of a period: eight or more digits name the day, six the month's last day,
// anything else gives today.
std::string formatTanggalTks(std::string_view periode);
// A new default paper, already calculated.
TksRasioWorkpaper InitDefaultRasioWorkpaper(const std::string& periode);

// Computes every result in place. Never fails.
void CalculateRasioWorkpaper(TksRasioWorkpaper& w);
// Percentage a / b with two decimals (halves away from zero); 0 when b is not above 0.
double Persen(double a, double b);
double Round2(double v);

// The rating bands (1 best … 5), predicates and status texts.
int RateRasio(std::string_view ratio, double v);
std::string PredikatOf(int rating);
std::string StatusOf(int rating);

// The nine formula records, in their fixed order.
json::OrderedJson RasioFormulaCatalogue();

// Periods of the work-paper routes: trimmed, every "-" removed, then six digits naming a month
// or eight naming a real date. Throws rovalt::InvalidInput
// "periode tidak valid: <as sent> (harus YYYYMM atau YYYYMMDD)".
void CheckWorkpaperPeriode(std::string_view periode);
// The last day (28–31) of a month; 0 for a month outside 1–12.
int LastDayOfMonth(int year, int month);

}  // namespace rovalt::tks
