/*
 * Builds customer report rows in two variants, DnRowOf and JointHolderRowOf, which follow the same
 * path under different rules. Each reads the group code first, because that code and the debtor
 * kind decide whether the row is a person or an entity, and this choice decides which columns get
 * a value, an empty string or NULL. Names and numbers then pass through cleaning helpers and codes
 * through Code, with fixed defaults in place of blank results. The key must already be normalised
 * by DnKey, since the customer-keyed maps are searched with it as given.
 */
#include "modules/scv/scv_dn_rules.h"

#include "modules/scv/scv_text.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr const char* kZeros = "000000000000";

// Which of the five maps a lookup reads: the run's own member and the reference table's name.
struct MapOf {
  utils::RefMappingManager::CodeMap DnMappings::*own;
  const char* table;
  bool by_value;  // a value list (looked up trimmed, without letter case), else a key map
};
constexpr MapOf kKotakab{&DnMappings::kotakab, "scv_ref_kotakab", true};
constexpr MapOf kHubDgnBank{&DnMappings::hub_dgn_bank, "scv_ref_hub_dgn_bank", false};
constexpr MapOf kHubPihakTerkait{&DnMappings::hub_pihak_terkait, "scv_ref_hub_pihak_terkait",
                                 false};
constexpr MapOf kGolNasabah{&DnMappings::gol_nasabah, "scv_ref_gol_nasabah", false};
constexpr MapOf kJenisIdentitas{&DnMappings::jenis_identitas, "scv_ref_jenis_identitas", false};

// Reads exactly one source: with maps.loaded set, a miss there gives the fallback and the run's
// own map is not tried. A code that is present but empty counts as a miss too, so the result is
// blank only when the fallback is.
std::string Code(const DnMappings& maps, const MapOf& which, const std::string& key,
                 const char* fallback) {
  if (maps.loaded) {
    const std::optional<std::string> code =
        which.by_value ? maps.loaded->GetKodeByValueOnly(which.table, key)
                       : maps.loaded->GetKodeFromTableRef(which.table, key);
    return !code || code->empty() ? std::string(fallback) : *code;
  }
  const auto& map = maps.*which.own;
  const auto it = map.find(key);
  return it == map.end() || it->second.empty() ? std::string(fallback) : it->second;
}

std::string Or(std::string value, const char* fallback) {
  return value.empty() ? std::string(fallback) : value;
}

// Identity numbers: letters and digits, twelve zeros for none (or a lone "0"), cut to `max`.
std::string IdNumber(std::string_view raw, size_t max) {
  std::string v = AlphaNumeric(raw);
  // Tested after cleaning, so a text of punctuation alone, such as "-", also becomes twelve zeros.
  if (v.empty() || v == "0") v = kZeros;
  return v.substr(0, max);
}

// The number the digits of a group code make (0 without digits); long runs saturate.
long long DigitsValue(std::string_view g, bool& any) {
  long long n = 0;
  any = false;
  for (char c : g) {
    if (c < '0' || c > '9') continue;
    any = true;
    // The bound is tested before the multiplication, so n stops growing at thirteen digits and
    // cannot overflow. Other characters are skipped rather than ending the number: "91A05" gives
    // 9105.
    if (n < 1000000000000LL) n = n * 10 + (c - '0');
  }
  return n;
}

bool IsDay(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month range must be checked before m - 1 indexes kDays.
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  // 2000-02-29 is a day because 2000 divides by 400; 1900-02-29 is not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool Digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // Empty text fails, so a text that passes and is short enough can go to std::stoi or std::stoll
  // without an exception.
  return !s.empty();
}

// ^(N|T[1-7])$
bool IsRelation(const std::string& code) {
  return code == "N" || (code.size() == 2 && code[0] == 'T' && code[1] >= '1' && code[1] <= '7');
}

// GCC 12.2 at -O2 and above drops the engaged flag when an optional<string> element of the
// returned array is assigned from a const string&; constructing in place is compiled right.
void Put(DnRow& row, size_t i, std::string value) { row[i].emplace(std::move(value)); }

// The stand-in group code for an entity whose own code names no business group.
std::string EntityGroup(const std::string& g) {
  bool has_digits = false;
  const long long n = DigitsValue(g, has_digits);
  // A code without digits gives n = 0 and counts as generic. "9150" and "8950" are kept, while
  // "9050", "9700" and "0901" become "9519".
  const bool generic = g.empty() || g == "9002" || g == "9001" || g == "9700" || n < 8900 ||
                       (n >= 9000 && n <= 9099) || n >= 9700;
  return generic ? std::string("9519") : g;
}

// YYYY-MM-DD of a real day as YYYYMMDD; anything else, and the core's 1899-12-30, 19000101.
std::string HolderBirthDate(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  // The length test comes first, so the fixed positions and substr calls after it stay inside the
  // text.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !Digits(t.substr(0, 4)) ||
      !Digits(t.substr(5, 2)) || !Digits(t.substr(8, 2)))
    return "19000101";
  const std::string out =
      std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
  if (!IsDay(std::stoi(out.substr(0, 4)), std::stoi(out.substr(4, 2)),
             std::stoi(out.substr(6, 2))) ||
      out == "18991230")
    return "19000101";
  return out;
}

}  // namespace

std::string DnKey(std::string_view nasabah_id) {
  return std::string(utils::TrimSpace(NameSafe(nasabah_id)));
}

std::string FormatBirthDate(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  std::string out;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' && Digits(t.substr(0, 4)) &&
      Digits(t.substr(5, 2)) && Digits(t.substr(8, 2))) {
    out = std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
  } else if (t.size() == 8 && Digits(t)) {
    out = std::string(t);
  } else {
    return "19700101";
  }
  const int y = std::stoi(out.substr(0, 4)), m = std::stoi(out.substr(4, 2)),
            d = std::stoi(out.substr(6, 2));
  // The shape test accepts "2023-02-30", so the calendar test is what turns it into 19700101.
  if (!IsDay(y, m, d) || out == "19000101") return "19700101";
  return out;
}

DnRow DnRowOf(const DnSource& src, const std::string& key, const DnMappings& maps) {
  const std::string j = src.jenis_debitur.empty() ? "0" : src.jenis_debitur;
  std::string g = Code(maps, kGolNasabah, key, "9002");
  if (g == "0901" && j == "0") g = "9002";
  // For debtor kind "0" the core's own gol_debitur overrides the mapped code. This has to happen
  // before n is computed, because the entity test below works on the final g.
  if (j == "0") {
    const std::string gol = utils::Lower(src.gol_debitur);
    if (gol == "874") g = "9001";
    if (gol == "875") g = "9002";
  }
  bool has_digits = false;
  const long long n = DigitsValue(g, has_digits);
  // Kind "1" is an entity whatever its code. Otherwise a code with digits decides by range, and
  // only a code without digits falls back to the kind: kind "0" with "9150" is an entity, kind "2"
  // with "9002" is a person, and kind "2" with "XY" is an entity.
  const bool entity = j == "1" || (has_digits ? n >= 9100 && n <= 9699 : j != "0");

  // Each slot starts as nullopt, so a column that no Put reaches is written as NULL, not as an
  // empty string.
  DnRow row{};
  Put(row, 0, "D");
  Put(row, 1, key);
  Put(row, 2, Or(NameSafe(src.nama_nasabah), "NAMA"));
  if (entity) {
    // tgl_lahir stays NULL.
    for (size_t i : {3u, 4u, 5u, 13u}) Put(row, i, "");
    Put(row, 7, IdNumber(src.no_id_badan_hukum_usaha, 30));
    Put(row, 8, Or(NameSafe(src.nama_lengkap_pemegang_kuasa), "PENGURUS"));
    Put(row, 9, "KTP");
    Put(row, 10, IdNumber(src.no_id_pemegang_kuasa, 25));
    Put(row, 18, EntityGroup(g));
  } else {
    Put(row, 3, Code(maps, kJenisIdentitas, key, "KTP"));
    Put(row, 4, IdNumber(src.no_id, std::string::npos));
    Put(row, 5, Or(NameSafe(src.nama_ibu_kandung), "IBU KANDUNG"));
    Put(row, 6, FormatBirthDate(src.tgllahir));
    for (size_t i : {7u, 8u, 9u, 10u}) Put(row, i, "");
    Put(row, 13, "WNI");
    // Codes from 9700 up fall outside the entity range and can reach this branch; they are
    // reported as "9002".
    Put(row, 18, g.empty() || n >= 9100 ? std::string("9002") : g);
  }
  Put(row, 11, Or(NameSafe(src.alamat), "Alamat Kosong"));
  // The own map is searched by exact text, so the city is trimmed and lowered here, and its keys
  // must be in lower case to match.
  Put(row, 12, Code(maps, kKotakab, utils::Lower(utils::TrimSpace(src.kota_kab)), "0000"));
  // The default is chosen after the non-digits are dropped, so a telephone of "-" gives "9999999".
  Put(row, 14, Or(DigitsOnly(src.telepon), "9999999").substr(0, 15));
  Put(row, 15, "1");
  // Upper case comes before the pattern test, so "t3" is kept as "T3" while "T8" becomes "N".
  const std::string hub = utils::Upper(Code(maps, kHubDgnBank, key, "N"));
  Put(row, 16, IsRelation(hub) ? hub : std::string("N"));
  Put(row, 17, Code(maps, kHubPihakTerkait, key, "20"));
  return row;
}

DnRow JointHolderRowOf(const DnSource& src, const std::string& key, const DnMappings& maps,
                       const utils::RefMappingManager::CodeMap& jenis_identitas_values) {
  std::string j = src.jenis_debitur.empty() ? "0" : src.jenis_debitur;
  const std::string g = Code(maps, kGolNasabah, key, "");
  // The size test guards std::stoll, which would throw on a number too long for long long. An
  // all-digit code from 9100 up makes the holder an entity with no upper limit, so "9800" does so
  // here, while DnRowOf does not take it as an entity code.
  if (Digits(g) && (g.size() > 12 || std::stoll(g) >= 9100)) j = '1';

  DnRow row{};
  Put(row, 0, "D");
  Put(row, 1, key);
  Put(row, 2, Or(NameSafe(src.nama_nasabah), "NAMA"));
  // Any kind other than "0" takes the entity branch, including "2" with a person's group code.
  if (j == "0") {
    Put(row, 3, Code(maps, kJenisIdentitas, key, "KTP"));
    Put(row, 4, Or(src.no_id, kZeros));
    Put(row, 5, Or(NameSafe(src.nama_ibu_kandung), "IBU KANDUNG"));
    Put(row, 6, HolderBirthDate(src.tgllahir));
    // no_id_usaha and nama_pemegang_kuasa stay NULL.
    Put(row, 9, "");
    Put(row, 10, "");
    Put(row, 13, "WNI");
    Put(row, 18, Or(g, "9002"));
  } else {
    // tgl_lahir stays NULL.
    for (size_t i : {3u, 4u, 5u, 13u}) Put(row, i, "");
    Put(row, 7, IdNumber(src.no_id_badan_hukum_usaha, 30));
    Put(row, 8, Or(NameSafe(src.nama_lengkap_pemegang_kuasa), "PENGURUS"));
    // The key is trimmed and lowered before the search, so the map passed in needs lower-case
    // keys.
    const auto id_kind =
        jenis_identitas_values.find(utils::Lower(utils::TrimSpace(src.jenis_id_pemegang_kuasa)));
    Put(row, 9, id_kind == jenis_identitas_values.end() || id_kind->second.empty()
                    ? std::string("KTP")
                    : id_kind->second);
    Put(row, 10, IdNumber(src.no_id_pemegang_kuasa, 25));
    // With no mapped code g is empty, which EntityGroup turns into "9519".
    Put(row, 18, EntityGroup(g));
  }
  Put(row, 11, Or(NameSafe(src.alamat), "Alamat Kosong"));
  Put(row, 12, Code(maps, kKotakab, utils::Lower(utils::TrimSpace(src.kota_kab)), "0000"));
  Put(row, 14, Or(src.telepon, "9999999"));
  Put(row, 15, "1");
  Put(row, 16, Code(maps, kHubDgnBank, key, "N"));
  Put(row, 17, Code(maps, kHubPihakTerkait, key, "20"));
  return row;
}

}  // namespace rovalt::scv
