// The field rules of the SLIK upload files: one table keyed by segment and column. Conditions read
// the row's stored values, never fields already rewritten on the same line. A rule returning a
// text is final (no formatting); one returning nothing hands its (possibly replaced) value on to
// the formatting by the declared type.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "modules/slik/slik_text_export.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

using Value = std::optional<std::string>;
// Both members are references, so a Ctx is valid only during the RenderField call that builds it;
// a rule must not keep it.
struct Ctx {
  const RowView& row;
  const ExportState& state;
};
using RuleFn = std::function<std::optional<std::string>(const Ctx&, Value& v)>;

std::string Text(const Value& x) { return x ? TrimUnicode(*x) : ""; }
// The literal text "<nil>" counts as blank here, while Text() returns it unchanged. A rule that
// asks whether a value is present therefore needs Blank, not an empty Text.
bool Blank(const Value& x) {
  if (!x) return true;
  const std::string t = TrimUnicode(*x);
  return t.empty() || t == "<nil>";
}
// text(v) as a rule argument: a blank value is passed as empty text.
std::string Arg(const Value& x) { return Blank(x) ? "" : Text(x); }
// Commas are dropped before parsing, so "1,250,000" gives 1250000. Missing, empty or unreadable
// text gives 0, which lets callers treat "no number" and "not positive" with one test.
double Number(const Value& x) {
  if (!x) return 0;
  std::string t = TrimUnicode(*x);
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  if (t.empty()) return 0;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it can't read, so the end check turns "12abc" into 0
  // instead of 12. The finite check is needed because strtod accepts "inf" and "nan".
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return 0;
  return d;
}
// Compares the stored text untrimmed: "00 " does not equal "00", and a missing value matches
// nothing.
bool Exactly(const Ctx& c, const std::string& column, std::string_view s) {
  const Value x = c.row.Get(column);
  return x && *x == s;
}
bool HasAlnum(std::string_view s) {
  // The cast matters for UTF-8 bytes: where char is signed they are negative, and isalnum is
  // undefined for those.
  return std::any_of(s.begin(), s.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0;
  });
}
using utils::Upper;

// Differs from returning "": an empty text is final and leaves the field empty, while this value
// sends v on to formatting. It also gives the conditional expressions in the rules their optional
// type.
const std::optional<std::string> kGoOn = std::nullopt;

}  // namespace

struct FieldRule {
  int number;
  const char* segments;  // blank-separated codes, or "*" for every segment
  const char* columns;   // blank-separated
  RuleFn fn;
};

namespace {

// RuleIndex keeps pointers into this array. If two entries name the same segment and column, the
// later one wins.
const FieldRule kRules[] = {
    {1, "F01 F06", "tanggal_kondisi",
     [](const Ctx& c, Value&) { return Exactly(c, "kode_kondisi", "00") ? "" : kGoOn; }},
    {2, "F01 F06", "frekuensi_restrukturisasi",
     [](const Ctx& c, Value&) {
       return Exactly(c, "kode_sifat_kredit", "9") || Exactly(c, "kode_sifat_kredit", "09")
                  ? std::optional<std::string>("0")
                  : kGoOn;
     }},
    {3, "F01 F06", "tanggal_jatuh_tempo",
     [](const Ctx& c, Value&) { return Exactly(c, "kode_jenis_kredit", "N99") ? "" : kGoOn; }},
    {4, "F01 F06", "kode_valuta",
     [](const Ctx&, Value& v) {
       v = normalizeKodeValuta(Arg(v));
       return kGoOn;
     }},
    {5, "F01 F06", "nilai_dalam_mata_uang_asal",
     [](const Ctx& c, Value&) {
       // The row still holds the stored currency code, not the result of rule 4, so it is
       // normalized again here. Without the column, the amount goes on to formatting.
       return c.row.Has("kode_valuta") &&
                      normalizeKodeValuta(Arg(c.row.Get("kode_valuta"))) == "IDR"
                  ? ""
                  : kGoOn;
     }},
    {6, "F01", "kode_kategori_debitur",
     [](const Ctx& c, Value& v) {
       v = normalizeKategoriDebitur(Arg(v), Text(c.row.Get("kode_jenis_penggunaan")));
       return kGoOn;
     }},
    {7, "F01", "kredit_program_pemerintah",
     [](const Ctx& c, Value& v) {
       v = normalizeProgramPemerintah(Arg(v), Text(c.row.Get("kode_jenis_penggunaan")));
       return kGoOn;
     }},
    {8, "F01", "no_akad_awal no_akad_akhir",
     [](const Ctx&, Value& v) {
       if (!Blank(v)) v = sanitizeNoAkad(Text(v));
       return kGoOn;
     }},
    {9, "F01 F06", "kode_sebab_macet",
     [](const Ctx& c, Value& v) {
       // A cause is kept only for collectibility 5, where a blank one becomes "99". Any other
       // collectibility, including a missing one, clears it.
       if (Text(c.row.Get("kode_kolektibilitas")) == "5") {
         if (Blank(v)) v = "99";
       } else {
         v = "";
       }
       return kGoOn;
     }},
    {10, "F01 F06", "nilai_proyek",
     [](const Ctx& c, Value& v) -> std::optional<std::string> {
       // The two kinds of return, a text and kGoOn or a string, need the return type spelled out,
       // since a lambda can't deduce it from differing types.
       if (Exactly(c, "kode_jenis_penggunaan", "3")) return "";
       double x = Number(v);
       // Each fallback is tried only while no positive amount is found. With nilai_proyek "0",
       // plafon empty and plafon_awal "1,500,000", x goes 0, 0, 1500000 and the field becomes
       // "1500000".
       if (x <= 0 && c.row.Has("plafon")) x = Number(c.row.Get("plafon"));
       if (x <= 0 && c.row.Has("plafon_awal")) x = Number(c.row.Get("plafon_awal"));
       if (x <= 0) return "";
       char buf[64];
       std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(x));  // ties to even
       return std::string(buf);
     }},
    {11, "F01 F06", "sumber_dana",
     [](const Ctx& c, Value& v) -> std::optional<std::string> {
       if (Blank(v) || Text(v) == "01" || Text(v) == "0") return c.state.bank_code;
       return kGoOn;
     }},
    {12, "D01 D02", "no_telepon",
     [](const Ctx& c, Value& v) {
       if (Blank(v) && c.row.Has("no_telepon_genggam") && !Blank(c.row.Get("no_telepon_genggam")))
         v = Text(c.row.Get("no_telepon_genggam"));
       return kGoOn;
     }},
    {13, "D01 D02", "no_telepon_genggam",
     [](const Ctx& c, Value& v) {
       // Counterpart of rule 12, which moves the mobile number into a blank no_telepon. Clearing
       // it here keeps the same number from being sent in both columns. Without a no_telepon
       // column the mobile number stays.
       if (c.row.Has("no_telepon")) {
         const Value tel = c.row.Get("no_telepon");
         if (Blank(tel) || Text(tel) == Text(v)) v = "";
       }
       return kGoOn;
     }},
    {14, "D01 D02", "kode_bidang_usaha",
     [](const Ctx&, Value& v) {
       std::string t = Text(v);
       if (t == "452114") t = "410114";
       else if (t == "521100") t = "471100";
       // Runs after the two replacements, whose results are six characters long and so pass. A
       // short code such as "4521" becomes "009000".
       if (Blank(v) || t.size() < 6) t = "009000";
       v = t;
       return kGoOn;
     }},
    {15, "D01", "tempat_bekerja",
     [](const Ctx&, Value& v) {
       v = sanitizeSlikField(Arg(v), slikNamePattern(), "NA");
       return kGoOn;
     }},
    {16, "D01", "alamat_tempat_bekerja",
     [](const Ctx&, Value& v) {
       v = sanitizeSlikField(Arg(v), slikAddressPattern(), "");
       return kGoOn;
     }},
    {17, "D01 D02", "alamat",
     [](const Ctx&, Value& v) {
       if (!Blank(v)) v = sanitizeSlikField(Text(v), slikAddressPattern(), Text(v));
       return kGoOn;
     }},
    {18, "A01", "kode_jenis_agunan",
     [](const Ctx&, Value& v) {
       v = normalizeKodeJenisAgunan(Arg(v));
       return kGoOn;
     }},
    {19, "A01", "kode_lembaga_pemeringkat",
     [](const Ctx& c, Value& v) {
       v = normalizeLembagaPemeringkat(Text(c.row.Get("peringkat_agunan")), Arg(v));
       return kGoOn;
     }},
    {20, "A01", "status_kredit_join",
     [](const Ctx&, Value& v) {
       // Builds a string of one 'T', whatever was stored.
       v.emplace(1, 'T');
       return kGoOn;
     }},
    {21, "A01 P01", "operasi_data",
     [](const Ctx& c, Value& v) {
       if (c.row.Has("no_rekening")) {
         auto it = c.state.op_codes.find(Text(c.row.Get("no_rekening")));
         // Only the code "C" overrides the stored operation; an unknown account or another code
         // leaves it alone.
         if (it != c.state.op_codes.end() && it->second == "C") v.emplace(1, 'C');
       }
       return kGoOn;
     }},
    {22, "A01", "status_paripasu",
     [](const Ctx& c, Value& v) {
       if (c.row.Has("kode_register_agunan") &&
           c.state.Count(Text(c.row.Get("kode_register_agunan"))) < 2)
         v.emplace(1, 'T');
       return kGoOn;
     }},
    {23, "A01", "bukti_kepemilikan",
     [](const Ctx&, Value& v) {
       // The length is counted in bytes. "A1" is too short and "-----" has no letter or digit, so
       // both are replaced.
       if (Blank(v) || Text(v).size() < 4 || !HasAlnum(Text(v))) v = "SURAT PERNYATAAN";
       return kGoOn;
     }},
    {24, "A01", "alamat_agunan",
     [](const Ctx&, Value& v) {
       if (Blank(v) || Text(v).size() < 4 || !HasAlnum(Text(v))) v = "KANTOR CABANG";
       return kGoOn;
     }},
    {25, "*", "suku_bunga",
     [](const Ctx&, Value& v) -> std::optional<std::string> {
       // Formats as "decimalkoma" whatever type the caller declares, and returns the result as
       // final so that it isn't formatted twice.
       return formatSlikByType(v, "decimalkoma");
     }},
    {26, "*", "nilai_agunan_penilai_independen nama_penilai_independen tanggal_penilaian_independen",
     [](const Ctx& c, Value&) {
       // One test serves all three columns, so the independent valuation is passed on or emptied
       // as a whole.
       const bool valid = c.row.Has("nilai_agunan_penilai_independen") &&
                          Number(c.row.Get("nilai_agunan_penilai_independen")) > 0 &&
                          isValidPenilaiIndependen(Text(c.row.Get("nama_penilai_independen")));
       return valid ? kGoOn : std::optional<std::string>("");
     }},
    {27, "*", "prosentase_paripasu",
     [](const Ctx& c, Value& v) -> std::optional<std::string> {
       const size_t count = c.state.Count(Text(c.row.Get("kode_register_agunan")));
       if (!c.row.Has("status_paripasu") || Upper(Text(c.row.Get("status_paripasu"))) != "Y" ||
           count <= 1)
         return "";
       // The count is at least 2 here, so the division can't be by zero. Three registrations give
       // 33; 150 give 0 by integer division, raised to 1.
       if (Number(v) <= 0) return std::to_string(std::max<size_t>(1, 100 / count));
       return kGoOn;
     }},
};

// What "*" expands to: a segment not listed here gets none of the "*" rules.
const std::vector<std::string> kAllSegments = {"F01", "F02", "F06", "D01", "D02",
                                               "P01", "M01", "K01", "A01"};

std::vector<std::string> Words(const char* s) {
  std::vector<std::string> out;
  std::string w;
  for (const char* p = s;; ++p) {
    // The terminator is handled like a blank so that the last word is stored too; the empty check
    // swallows repeated blanks.
    if (*p == ' ' || *p == '\0') {
      if (!w.empty()) out.push_back(w);
      w.clear();
      if (*p == '\0') break;
    } else {
      w.push_back(*p);
    }
  }
  return out;
}

// Built once, on first use, with keys such as "F01|kode_valuta".
const std::unordered_map<std::string, const FieldRule*>& RuleIndex() {
  static const auto index = [] {
    std::unordered_map<std::string, const FieldRule*> m;
    for (const FieldRule& r : kRules) {
      const auto segments = std::string(r.segments) == "*" ? kAllSegments : Words(r.segments);
      for (const auto& seg : segments)
        for (const auto& col : Words(r.columns)) m[seg + "|" + col] = &r;
    }
    return m;
  }();
  return index;
}

}  // namespace

// Matching is case-sensitive. A null result means the column has no rule, and RenderField accepts
// it.
const FieldRule* FindFieldRule(std::string_view code, std::string_view column) {
  const auto& index = RuleIndex();
  auto it = index.find(std::string(code) + "|" + std::string(column));
  return it == index.end() ? nullptr : it->second;
}

// The value is taken by copy because rules rewrite it; the row stays as stored for the rules of
// the other columns.
std::string RenderField(const FieldRule* rule, std::optional<std::string> v, FieldType type,
                        const RowView& row, const ExportState& state) {
  if (rule) {
    Ctx c{row, state};
    // A final text still may not break the line.
    if (auto final_text = rule->fn(c, v)) return CleanFieldText(*final_text);
  }
  return formatSlikByType(v, type);
}

// Looks up the rule and the type on each call; the overload above takes both ready-made, so a
// caller can resolve them once per column.
std::string RenderField(std::string_view code, const std::string& column, std::string_view type,
                        const RowView& row, const ExportState& state) {
  return RenderField(FindFieldRule(code, column), row.Get(column), FieldTypeOf(type), row, state);
}

}  // namespace rovalt::slik
