// Upload text-file records and the report checks.
#include "modules/rbb/rbb_vozav.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>
#include <variant>

#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_values.h"
#include "modules/tks/tks_vozav.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

std::string_view Trim(std::string_view s) { return tks::TrimWhite(s); }

bool IsNil(std::string_view s) {
  const std::string_view t = Trim(s);
  return t.empty() || t == "<nil>";
}

// A blank code stands for kKodeRbb, so a report without one is named, headed and checked as a
// plan.
std::string KodeUpper(std::string_view kode) {
  const std::string k = utils::Upper(Trim(kode));
  return k.empty() ? std::string(kKodeRbb) : k;
}

// Returning a reference to a static empty string keeps the result valid for a missing column.
// Callers cannot tell a missing column from an empty cell.
const std::string& Cell(const VozavRow& row, const std::string& column) {
  static const std::string kEmpty;
  auto it = row.find(column);
  return it == row.end() ? kEmpty : it->second;
}

// Text that is no number counts as 0, so the sum checks treat it like an empty cell.
double Amount(const VozavRow& row, const std::string& column) {
  return parseImportNumber(Trim(Cell(row, column))).value_or(0);
}

bool IsProjectionForm(std::string_view form) {
  return form == "0310" || form == "0320" || form == "0330" || form == "0400";
}

// The network codes that must name a parent office. CheckPlan demands kantor_induk for them, and
// BuildVozavDetailLine leaves that field blank for other codes.
bool IsSkkNetwork(std::string_view code) { return code == "21" || code == "23" || code == "26"; }

// Knows two forms only: 0 decimals, and two decimals for anything else.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, decimals == 0 ? "%.0f" : "%.2f", v);
  return buf;
}

// Whole rupiah, halves away from zero, no grouping.
std::string WholeNumber(double v) {
  // Rounding comes first because printf normally sends an exact half to the even neighbour: 2.5
  // would print as 2, while this gives 3. The limit stays below the largest long long, since
  // casting a larger double is undefined; bigger values go through Fixed.
  const double r = std::round(v);
  if (std::fabs(r) < 9.0e18) return std::to_string(static_cast<long long>(r));
  return Fixed(r, 0);
}

// ---- The rules: every finding the checks can give, in one table ----

struct Rule {
  std::string_view code;
  std::string_view level;
  std::string_view form;  // fixed form code; "" when the finding names the form it concerns
  std::string_view format;
};

// Looked up by code in Add. The arguments at each call must follow the conversions of the format
// in number, order and type, which the compiler cannot check. Messages with a set form code ignore
// the form that the caller passes.
constexpr std::array<Rule, 22> kRules{{
    {"SANDI_BANK", "warning", "HEADER",
     "Sandi LJK menggunakan nilai '%s'. Pastikan parameter LBI_SANDI_BANK sesuai sandi BPR resmi."},
    {"NOMOR_SURAT_OJK", "error", "HEADER",
     "Nomor surat instruksi OJK wajib diisi untuk pelaporan Koreksi Permintaan Pengawas (kode 2)."},
    {"NARRATIVE_MAX_2000", "error", "",
     "Form %s Sandi %s melebihi batas 2000 karakter (%d karakter; akan terpotong di TXT)."},
    {"NARRATIVE_REQUIRED", "warning", "", "Form %s Sandi %s (%s) wajib diisi minimal 1 uraian non-kosong."},
    {"NARRATIVE_SINGLE_ONLY", "warning", "", "Form %s Sandi %s (%s) bersifat Single (ditemukan %d baris)."},
    {"PDF_MISSING", "warning", "", "Dokumen PDF Form %s belum diunggah."},
    {"PDF_MAX_20MB", "error", "", "Ukuran PDF Form %s melebihi batas maksimal 20 MB."},
    {"NERACA_UNBALANCED", "error", "0310",
     "Kolom %s Form 0310 tidak seimbang: Total Aset (%.0f) != Total Liabilitas+Ekuitas (%.0f)."},
    // "dieskpor" is the wording staff already know from the portal's checks; kept as it is.
    {"PROJECTION_50M_REQUIRED", "warning", "",
     "Modal Inti >= Rp 50 Miliar: beberapa baris Form %s memiliki proyeksi Des X+1/X+2 kosong (dieskpor 0)."},
    {"LABA_RUGI_TIEOUT", "warning", "0320",
     "Kolom %s Laba/Rugi Tahun Berjalan Form 0320 (%.0f) berbeda dengan pos 3105020000 Form 0310 (%.0f)."},
    {"MAX_5_ROWS", "error", "0610",
     "Form 0610 memiliki %d baris, maksimal hanya 5 sektor ekonomi terbesar sesuai ketentuan VOZAV."},
    {"INVALID_SEKTOR_EKONOMI", "error", "0610", "Baris %d Form 0610 memiliki kode Sektor Ekonomi tidak valid: '%s'."},
    {"SUM_0620_MISMATCH", "error", "0620",
     "Kolom %s Form 0620: penjumlahan komponen 0621-0627 (%.0f) != baris Jumlah 0620 (%.0f)."},
    {"TIEOUT_KREDIT_0310", "warning", "0620",
     "Total Kredit Form 0620 kolom %s (%.0f) belum sama dengan Kredit Baki Debet 1104010100 Form 0310 (%.0f)."},
    {"SUM_0630_MISMATCH", "error", "0630",
     "Kolom %s Form 0630: penjumlahan 0631-0634 (%.0f) != baris Jumlah 0630 (%.0f)."},
    {"PCT_SUM_100", "warning", "0630",
     "Jumlah persentase baki debet Nov (X-1) pada Form 0630 sebesar %.2f%% (seharusnya 100.00%%)."},
    {"PCT_DES_SUM_100", "warning", "0630",
     "Jumlah persentase proyeksi Des (X) pada Form 0630 sebesar %.2f%% (seharusnya 100.00%%)."},
    {"INVALID_DATI_II", "error", "1000", "Baris %d Form 1000 memiliki kode Lokasi Kab/Kota (Dati II) tidak valid: '%s'."},
    {"KANTOR_INDUK_REQUIRED", "error", "1000",
     "Baris %d Form 1000 (Jaringan Kantor '%s' terkait SKK) wajib mengisi kolom Kantor Induk."},
    {"FOOTER_F01_EMPTY", "warning", "",
     "Footer F01 (%s) pada Form %s masih kosong (akan diisi placeholder default di TXT)."},
    {"FOOTER_F02_EMPTY", "warning", "",
     "Footer F02 (%s) pada Form %s masih kosong (akan diisi placeholder default di TXT)."},
    {"PDF_NOT_UPLOADED", "info", "", "Lampiran PDF Form %s belum diunggah (opsional jika tidak ada rencana terkait)."},
}};

using Arg = std::variant<std::string, long long, double>;

// The few conversions the messages use: %s, %d, %.0f, %.2f and %%.
std::string Render(std::string_view format, const std::vector<Arg>& args) {
  std::string out;
  size_t next = 0;
  // Hands out the arguments one by one. When they run out it returns an empty string, so a
  // conversion without an argument prints nothing.
  auto arg = [&]() -> const Arg& {
    static const Arg kNone = std::string();
    return next < args.size() ? args[next++] : kNone;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // Each branch adds the length of its conversion to i, and the loop's own step covers the
    // percent sign. "%.2f%%" with 99.5 therefore prints "99.50" and then a single "%".
    const std::string_view rest = format.substr(i + 1);
    if (rest.starts_with("%")) {
      out += '%';
      i += 1;
    } else if (rest.starts_with("s")) {
      const Arg& a = arg();
      if (const auto* s = std::get_if<std::string>(&a)) out += *s;
      i += 1;
    } else if (rest.starts_with("d")) {
      const Arg& a = arg();
      // Only a long long is printed for %d, which is why callers cast sizes before passing them.
      // An argument of another type is used up and leaves a gap in the text.
      if (const auto* n = std::get_if<long long>(&a)) out += std::to_string(*n);
      i += 1;
    } else if (rest.starts_with(".0f") || rest.starts_with(".2f")) {
      const Arg& a = arg();
      if (const auto* d = std::get_if<double>(&a)) out += Fixed(*d, rest[1] - '0');
      i += 3;
    } else {
      // An unknown conversion keeps its percent sign, and the characters after it are copied as
      // ordinary text.
      out += '%';
    }
  }
  return out;
}

const Rule& FindRule(std::string_view code) {
  for (const Rule& r : kRules)
    if (r.code == code) return r;
  return kRules.back();  // unreachable for the codes below
}

void Add(std::vector<ValidationItem>& out, std::string_view code, std::string_view form, const std::vector<Arg>& args) {
  const Rule& r = FindRule(code);
  out.push_back({std::string(r.level), std::string(r.form.empty() ? form : r.form), std::string(r.code),
                 Render(r.format, args)});
}

// The approval sheet of the board of commissioners is expected of every plan, so its absence
// weighs more than that of the optional attachments.
void AddPdfNotUploaded(std::vector<ValidationItem>& out, const std::string& form) {
  if (form == "9901") {
    // Built by hand because the table entry for this rule has the level "info"; the rule code
    // stays the same for both levels.
    out.push_back({"warning", form, "PDF_NOT_UPLOADED",
                   "Lampiran PDF Form 9901 (Lembar Persetujuan Dewan Komisaris) belum diunggah."});
  } else {
    Add(out, "PDF_NOT_UPLOADED", form, {form});
  }
}

// Rows of a form by trimmed sandi; the later of two equal codes wins.
class SandiIndex {
 public:
  // Takes null for a form that was not delivered and then stays empty. Rows with a blank code are
  // left out. The index keeps pointers into the rows, so they must outlive it and must not be
  // moved or resized meanwhile.
  explicit SandiIndex(const VozavRows* rows) {
    if (!rows) return;
    for (const auto& r : *rows) {
      const std::string s(Trim(Cell(r, "sandi")));
      if (!s.empty()) by_sandi_[s] = &r;
    }
  }
  bool Has(const std::string& sandi) const { return by_sandi_.count(sandi) != 0; }
  // A missing row reads as 0, the same as an empty cell. Checks that should be skipped when a row
  // is absent have to ask Has first.
  double Get(const std::string& sandi, const std::string& column) const {
    auto it = by_sandi_.find(sandi);
    return it == by_sandi_.end() ? 0 : Amount(*it->second, column);
  }

 private:
  std::map<std::string, const VozavRow*> by_sandi_;
};

// Differences up to and including 1 are accepted, because totals are rounded separately from the
// figures they are compared with: 100 and 101 agree, 100 and 101.5 do not.
bool Differ(double a, double b) { return std::fabs(a - b) > 1; }

// Null means that the form is absent from the data, as opposed to present with no rows.
const VozavRows* FormRows(const VozavReportData& d, const std::string& form) {
  auto it = d.rows.find(form);
  return it == d.rows.end() ? nullptr : &it->second;
}

// An absent entry and a negative size both mean that nothing was uploaded. A file of exactly
// kMaxPdfBytes is still accepted.
void CheckPdf(std::vector<ValidationItem>& out, const VozavReportData& d, const std::string& form, bool required) {
  auto it = d.pdf_sizes.find(form);
  if (it == d.pdf_sizes.end() || it->second < 0) {
    if (required)
      Add(out, "PDF_MISSING", form, {form});
    else
      AddPdfNotUploaded(out, form);
  } else if (it->second > kMaxPdfBytes) {
    Add(out, "PDF_MAX_20MB", form, {form});
  }
}

// Compares a total row with the sum of its parts, column by column, with one finding for each
// column that differs. If the whole form is missing both sides are 0 and nothing is reported; if
// only the total row is missing, its parts are compared with 0.
void CheckSum(std::vector<ValidationItem>& out, const SandiIndex& idx, const char* rule, const std::string& total,
              const std::vector<std::string>& parts, const std::vector<std::string>& columns) {
  for (const auto& c : columns) {
    double sum = 0;
    for (const auto& p : parts) sum += idx.Get(p, c);
    const double want = idx.Get(total, c);
    if (Differ(sum, want)) Add(out, rule, "", {c, sum, want});
  }
}

// Runs the checks for a plan: narratives, balance, cross-form comparisons, reference codes,
// footers and attachments. Findings are appended in this order and no check stops the later ones.
void CheckPlan(std::vector<ValidationItem>& out, const VozavReportData& d) {
  for (const char* f : {"0100", "0200", "0500"}) {
    const VozavRows* rows = FormRows(d, f);
    // A missing form is checked as one without rows, so its required narratives are still
    // reported.
    validateNarrativeForm(kKodeRbb, f, rows ? *rows : VozavRows{}, out);
  }
  // From the threshold upwards, the threshold included, the two later projection years join the
  // period columns that are compared.
  const bool big = d.modal_inti >= kModalIntiThreshold;
  std::vector<std::string> p{"saldo_nov", "proyeksi_des_prev", "proyeksi_jun", "proyeksi_des"};
  if (big) p.insert(p.end(), {"proyeksi_des_next1", "proyeksi_des_next2"});
  const std::vector<std::string> credit{"baki_debet_nov", "baki_debet_des_prev", "proyeksi_jun", "proyeksi_des"};
  const SandiIndex f0310(FormRows(d, "0310")), f0320(FormRows(d, "0320")), f0620(FormRows(d, "0620")),
      f0630(FormRows(d, "0630"));

  // Both rows are required, otherwise a form without one of them would be reported as unbalanced
  // by its full amount.
  if (f0310.Has("1000000000") && f0310.Has("4000000000"))
    for (const auto& c : p) {
      const double aset = f0310.Get("1000000000", c), pasiva = f0310.Get("4000000000", c);
      if (Differ(aset, pasiva)) Add(out, "NERACA_UNBALANCED", "", {c, aset, pasiva});
    }

  if (big)
    for (const char* f : {"0310", "0320", "0330", "0400"}) {
      const VozavRows* rows = FormRows(d, f);
      if (!rows) continue;
      for (const auto& r : *rows)
        if (Trim(Cell(r, "proyeksi_des_next1")).empty() || Trim(Cell(r, "proyeksi_des_next2")).empty()) {
          Add(out, "PROJECTION_50M_REQUIRED", f, {std::string(f)});
          // One finding per form is enough, however many rows have blanks. A typed 0 counts as
          // filled in.
          break;
        }
    }

  if (f0310.Has("3105020000") && f0320.Has("3104040400"))
    for (const auto& c : p) {
      const double laba = f0320.Get("3104040400", c), pos = f0310.Get("3105020000", c);
      if (Differ(laba, pos)) Add(out, "LABA_RUGI_TIEOUT", "", {c, laba, pos});
    }

  if (const VozavRows* rows = FormRows(d, "0610")) {
    if (rows->size() > 5) Add(out, "MAX_5_ROWS", "", {static_cast<long long>(rows->size())});
    long long n = 0;
    for (const auto& r : *rows) {
      // Numbered from 1 and counted for valid rows too, so the message gives the row's position in
      // the form.
      ++n;
      const std::string code = StripRefCode(Cell(r, "sektor_ekonomi"));
      if (code.empty() || !IsValidRefCode(RefList("sektorEkonomi"), code))
        Add(out, "INVALID_SEKTOR_EKONOMI", "", {n, code});
    }
  }

  // Must name the same parts as ComputeForm0620Totals.
  CheckSum(out, f0620, "SUM_0620_MISMATCH", "0620", {"0621", "0622", "0624", "0625", "0626", "0627"}, credit);

  // The same four periods have different column names in the two forms, hence the pairs. Only the
  // 0310 row has to exist: with it present, a missing 0620 total is compared as 0.
  if (f0310.Has("1104010100")) {
    static const std::array<std::pair<const char*, const char*>, 4> kPairs{{{"baki_debet_nov", "saldo_nov"},
                                                                           {"baki_debet_des_prev", "proyeksi_des_prev"},
                                                                           {"proyeksi_jun", "proyeksi_jun"},
                                                                           {"proyeksi_des", "proyeksi_des"}}};
    for (const auto& [c620, c310] : kPairs) {
      const double kredit = f0620.Get("0620", c620), baki = f0310.Get("1104010100", c310);
      if (Differ(kredit, baki)) Add(out, "TIEOUT_KREDIT_0310", "", {std::string(c620), kredit, baki});
    }
  }

  CheckSum(out, f0630, "SUM_0630_MISMATCH", "0630", {"0631", "0632", "0633", "0634"}, credit);

  for (const auto& [total_col, share_col, rule] :
       {std::tuple{"baki_debet_nov", "baki_debet_nov_persen", "PCT_SUM_100"},
        std::tuple{"proyeksi_des", "proyeksi_des_persen", "PCT_DES_SUM_100"}}) {
    // ComputeForm0630Totals gives no shares when the total is not positive, so a sum of 0 percent
    // is expected then and is not reported.
    if (f0630.Get("0630", total_col) <= 0) continue;
    double sum = 0;
    for (const char* s : {"0631", "0632", "0633", "0634"}) sum += f0630.Get(s, share_col);
    // The margin absorbs shares that were rounded one by one: 99.99 passes, 99.4 is reported.
    if (std::fabs(sum - 100) > 0.5) Add(out, rule, "", {sum});
  }

  if (const VozavRows* rows = FormRows(d, "1000")) {
    long long n = 0;
    for (const auto& r : *rows) {
      ++n;
      const std::string lokasi = StripRefCode(Cell(r, "lokasi_kab_kota"));
      if (lokasi.empty() || !IsValidRefCode(RefList("datiII"), lokasi)) Add(out, "INVALID_DATI_II", "", {n, lokasi});
      const std::string jaringan = StripRefCode(Cell(r, "jaringan_kantor"));
      if (IsSkkNetwork(jaringan) && StripRefCode(Cell(r, "kantor_induk")).empty())
        Add(out, "KANTOR_INDUK_REQUIRED", "", {n, jaringan});
    }
  }

  for (const FormMeta& f : RbbForms()) {
    if (!f.has_footer) continue;
    auto it = d.footers.find(f.code);
    // Stands in for a form without a footer entry, which is then reported as blank. It has to be a
    // named object because ft refers to it for the rest of the pass.
    const VozavFooter none;
    const VozavFooter& ft = it == d.footers.end() ? none : it->second;
    if (Trim(ft.f01).empty()) Add(out, "FOOTER_F01_EMPTY", f.code, {f.footer_label, f.code});
    if (f.has_f02 && Trim(ft.f02).empty()) Add(out, "FOOTER_F02_EMPTY", f.code, {f.footer_f02_label, f.code});
  }

  for (const char* f : {"0910", "0920", "9900", "9901"}) CheckPdf(out, d, f, false);
}

// Length limits are inclusive and count bytes. With a minimum of 1 a blank value is refused.
bool AllOf(std::string_view s, size_t min, size_t max, bool (*ok)(char)) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (!ok(c)) return false;
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsDigitOrDash(char c) { return IsDigit(c) || c == '-'; }

}  // namespace

// Returns the values trimmed and the report code in upper case, or throws InvalidInput at the
// first one that does not fit. Unlike KodeUpper it refuses a blank report code. Only the
// characters and length of the period are checked, not whether it is a real date.
VozavNameValues CheckVozavNameValues(std::string_view kode_laporan, std::string_view sandi_bank,
                                     std::string_view periode, std::string_view jenis_laporan) {
  VozavNameValues v;
  v.kode_laporan = utils::Upper(Trim(kode_laporan));
  if (v.kode_laporan != kKodeRbb && v.kode_laporan != kKodeReb)
    throw InvalidInput("kodeLaporan tidak valid: " + std::string(kode_laporan));
  v.sandi_bank = std::string(Trim(sandi_bank));
  if (!AllOf(v.sandi_bank, 1, 10, IsDigit)) throw InvalidInput("sandi bank tidak valid: " + std::string(sandi_bank));
  v.periode = std::string(Trim(periode));
  if (!AllOf(v.periode, 1, 16, IsDigitOrDash)) throw InvalidInput("periode tidak valid: " + std::string(periode));
  v.jenis_laporan = std::string(Trim(jenis_laporan));
  // Blank means 0, as in the file name and the header line.
  if (v.jenis_laporan.empty()) v.jenis_laporan = "0";
  if (!AllOf(v.jenis_laporan, 1, 1, IsDigit))
    throw InvalidInput("jenisLaporan tidak valid: " + std::string(jenis_laporan));
  return v;
}

// IsVozavZipName recognises the result only if the date is eight digits and the folder is eight
// digits, an underscore and six digits.
std::string BuildVozavZipName(std::string_view kode_laporan, std::string_view compact_date,
                              std::string_view package_folder) {
  return KodeUpper(kode_laporan) + "_" + std::string(compact_date) + "_" + std::string(package_folder) + ".zip";
}

bool IsVozavZipName(std::string_view name) {
  // Report code, underscore, date, underscore, eight digits, underscore, six digits and ".zip"
  // make 37 characters. Testing the length first keeps the indexes and substr calls below within
  // the name.
  if (name.size() != 9 + 8 + 1 + 8 + 1 + 6 + 4) return false;
  const std::string_view kode = name.substr(0, 8);
  if ((kode != kKodeRbb && kode != kKodeReb) || name[8] != '_' || name[17] != '_' || name[26] != '_' ||
      name.substr(33) != ".zip")
    return false;
  return AllOf(name.substr(9, 8), 8, 8, IsDigit) && AllOf(name.substr(18, 8), 8, 8, IsDigit) &&
         AllOf(name.substr(27, 6), 6, 6, IsDigit);
}

json::OrderedJson ToJson(const std::vector<ValidationItem>& items) {
  if (items.empty()) return nullptr;
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& i : items)
    a.push_back({{"level", i.level}, {"formCode", i.form_code}, {"rule", i.rule}, {"message", i.message}});
  return a;
}

// "<nil>" is tested before the general cleaning, so a cell that holds only this marker becomes
// empty and not visible text.
std::string sanitizeVozavText(std::string_view text) {
  if (Trim(text) == "<nil>") return "";
  return tks::SanitizeText(text);
}

// Counts characters and not bytes: an accented letter stored in two bytes counts once.
size_t CountCodePoints(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string CutCodePoints(std::string_view text, size_t max_chars) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == max_chars)
      return std::string(text.substr(0, i));
  }
  return std::string(text);
}

// Joins report code, form, R or K, A or S, date, bank code and 01 with dashes. For form 0310 of a
// plan with jenis 0 the middle part reads 0310-R-A-20261231. The bank code and date are taken as
// given, so they have to be checked beforehand.
std::string BuildVozavFilename(std::string_view kode_laporan, std::string_view form_code,
                               std::string_view jenis_laporan, std::string_view compact_date, bool is_pdf,
                               std::string_view sandi_bank) {
  const std::string kode = KodeUpper(kode_laporan);
  const std::string_view jenis = Trim(jenis_laporan);
  std::string out;
  out.append(kode).append("-").append(Trim(form_code));
  // Blank and 0 give R, every other value gives K.
  out.append(jenis.empty() || jenis == "0" ? "-R" : "-K");
  out.append(kode == kKodeReb ? "-S-" : "-A-");
  out.append(compact_date).append("-").append(Trim(sandi_bank)).append("-01");
  out.append(is_pdf ? ".pdf" : ".txt");
  return out;
}

// Builds nine fields separated by bars. The last one, the letter reference, stays empty when jenis
// is 0, but its bar is still written so that the number of fields does not change.
std::string BuildVozavHeaderLine(std::string_view sandi_bank, std::string_view dashed_date,
                                 std::string_view kode_laporan, std::string_view form_code, int64_t modal_inti,
                                 std::string_view jenis_laporan, std::string_view kode_surat) {
  std::string jenis(Trim(jenis_laporan));
  if (jenis.empty()) jenis = "0";
  std::string out = "H01|010201|";
  out.append(Trim(sandi_bank)).append("|").append(Trim(dashed_date)).append("|").append(KodeUpper(kode_laporan));
  out.append("|").append(Trim(form_code)).append("|").append(std::to_string(modal_inti)).append("|").append(jenis);
  out.append("|");
  if (jenis != "0") out.append(sanitizeVozavText(kode_surat));
  return out;
}

// Writes one field for each entry of form.txt_cols, in that order. The bar goes out before the
// value is looked at, so a column skipped by a continue leaves an empty field and later columns
// keep their position.
std::string BuildVozavDetailLine(const VozavRow& row, int64_t modal_inti, const FormMeta& form) {
  const std::string sandi(Trim(Cell(row, "sandi")));
  // Below the threshold the two later projection years are left empty in these forms, even if the
  // row holds amounts for them.
  const bool hide_next = IsProjectionForm(form.code) && modal_inti < kModalIntiThreshold;
  std::string out;
  bool first = true;
  for (const std::string& col : form.txt_cols) {
    if (!first) out += '|';
    first = false;
    const std::string& v = Cell(row, col);
    if (col == "flag_detail") {
      out += IsNil(v) ? std::string("D01") : std::string(Trim(v));
      continue;
    }
    // A parent office typed for any other network code is not exported.
    if (form.code == "1000" && col == "kantor_induk" && !IsSkkNetwork(StripRefCode(Cell(row, "jaringan_kantor"))))
      continue;
    if (hide_next && (col == "proyeksi_des_next1" || col == "proyeksi_des_next2")) continue;
    // Tested before the numeric case, so a reference code is written as a code and not read as an
    // amount.
    if (IsRefCodedColumn(col)) {
      out += sanitizeVozavText(StripRefCode(v));
    } else if (isNumericColumn(col)) {
      const bool percent = isDecimalPercentColumn(form.code, col, sandi);
      // An amount that is blank or unreadable is written as zero, in the format of its cell:
      // "0.00" for a percentage, "0" otherwise. A readable 1500.5 becomes "1501" as an amount and
      // "1500.50" as a percentage.
      const std::optional<double> n = parseImportNumber(Trim(v));
      if (!n)
        out += percent ? "0.00" : "0";
      else
        out += percent ? Fixed(*n, 2) : WholeNumber(*n);
    } else {
      std::string t = sanitizeVozavText(v);
      // Cut after cleaning, so the limit applies to the characters that are really written.
      out += form.is_narrative ? CutCodePoints(t) : t;
    }
  }
  return out;
}

// A footer text that is empty after cleaning is replaced by the placeholder, so each expected line
// carries some text; CheckPlan warns about blank footers separately. A form without a footer gives
// no lines.
std::vector<std::string> BuildVozavFooterLines(std::string_view f01, std::string_view f02, const FormMeta& form) {
  std::vector<std::string> out;
  if (!form.has_footer) return out;
  auto line = [](const char* tag, std::string_view text, const char* placeholder) {
    std::string t = sanitizeVozavText(text);
    if (t.empty()) t = placeholder;
    return std::string(tag) + CutCodePoints(t);
  };
  out.push_back(line("F01|", f01, "Tidak ada pertimbangan khusus"));
  if (form.has_f02) out.push_back(line("F02|", f02, "Tidak ada strategi khusus"));
  return out;
}

// A code that is not in the catalogue counts as not optional, so BuildVozavFile writes its row
// even when the text is blank.
bool isOptionalNarrativeSandi(std::string_view kode_laporan, std::string_view form_code, std::string_view sandi) {
  const std::string_view s = Trim(sandi);
  for (const auto& item : getNarrativeMetaSlice(kode_laporan, form_code))
    if (item.sandi == s) return item.optional;
  return false;
}

// Puts together header, detail and footer lines, each ended by CR LF, the last one included.
std::string BuildVozavFile(const VozavHeaderValues& h, const FormMeta& form, const VozavRows& rows,
                           const VozavFooter& footer) {
  std::string out = BuildVozavHeaderLine(h.sandi_bank, h.dashed_date, h.kode_laporan, form.code, h.modal_inti,
                                         h.jenis_laporan, h.kode_surat);
  out += "\r\n";
  for (const auto& r : rows) {
    // Only an optional narrative row disappears when its text is blank. A required one is still
    // written with an empty text, and validateNarrativeForm reports it.
    if (form.is_narrative && sanitizeVozavText(Cell(r, "uraian")).empty() &&
        isOptionalNarrativeSandi(h.kode_laporan, form.code, Cell(r, "sandi")))
      continue;
    out += BuildVozavDetailLine(r, h.modal_inti, form);
    out += "\r\n";
  }
  for (const auto& l : BuildVozavFooterLines(footer.f01, footer.f02, form)) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// First tallies the rows by code, then holds the tallies against the catalogue. Rows without a
// code are ignored. The length is checked for every coded row, including codes that the catalogue
// does not list.
void validateNarrativeForm(std::string_view kode_laporan, std::string_view form_code, const VozavRows& rows,
                           std::vector<ValidationItem>& out) {
  const std::string form(Trim(form_code));
  std::map<std::string, int> count, filled;
  for (const auto& r : rows) {
    const std::string sandi(Trim(Cell(r, "sandi")));
    if (sandi.empty()) continue;
    ++count[sandi];
    const std::string& uraian = Cell(r, "uraian");
    // Text counts as filled only if something is left after cleaning, which is the same test the
    // export uses to drop a row.
    if (!sanitizeVozavText(uraian).empty()) ++filled[sandi];
    // Measured on the text as delivered, before cleaning.
    const size_t chars = CountCodePoints(uraian);
    if (chars > kMaxNarrativeChars)
      Add(out, "NARRATIVE_MAX_2000", form, {form, sandi, static_cast<long long>(chars)});
  }
  for (const auto& item : getNarrativeMetaSlice(kode_laporan, form)) {
    // Indexing the map yields 0 for a code that never occurred, so a missing row and a row with
    // blank text give the same finding.
    if (!item.optional && filled[item.sandi] == 0)
      Add(out, "NARRATIVE_REQUIRED", form, {form, item.sandi, item.label});
    // Blank rows are counted too: one filled and one empty row of a single-entry code already give
    // this warning.
    if (!item.multi && count[item.sandi] > 1)
      Add(out, "NARRATIVE_SINGLE_ONLY", form, {form, item.sandi, item.label, static_cast<long long>(count[item.sandi])});
  }
}

// Entry point of the checks. The bank code and the letter number are tested for every report, then
// the report code picks the rest. Problems in the data are returned as findings and not thrown.
std::vector<ValidationItem> ValidateReportData(const VozavReportData& d) {
  std::vector<ValidationItem> out;
  const std::string_view bank = Trim(d.sandi_bank);
  // 609999 is the placeholder code of a fresh installation and 600000 what the lookup falls back
  // to when no bank code is configured: neither is a real bank's code.
  if (bank.empty() || bank == "609999" || bank == "600000") Add(out, "SANDI_BANK", "", {d.sandi_bank});
  // Only jenis 2 requires a letter number, although the header line carries one for any value
  // other than 0.
  if (Trim(d.jenis_laporan) == "2" && Trim(d.kode_surat).empty()) Add(out, "NOMOR_SURAT_OJK", "", {});
  // A realisation report has one narrative form and two required PDFs, so it returns before the
  // plan checks. Any other code, blank included, is checked as a plan.
  if (KodeUpper(d.kode_laporan) == kKodeReb) {
    const VozavRows* rows = FormRows(d, "0200");
    validateNarrativeForm(kKodeReb, "0200", rows ? *rows : VozavRows{}, out);
    for (const char* f : {"0100", "0210"}) CheckPdf(out, d, f, true);
    return out;
  }
  CheckPlan(out, d);
  return out;
}

}  // namespace rovalt::rbb
