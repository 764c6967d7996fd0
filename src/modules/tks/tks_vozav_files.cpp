// The lines of every upload file: the TKSBPRKS forms with their defaults and fixed statement
// lines, form 0700, and the older TKSAS, TKBPRKA and PRBPRKS modules.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "modules/tks/tks_catalogue.h"
#include "modules/tks/tks_vozav.h"
#include "pkg/utils/error.h"
#include "pkg/utils/cat.h"

namespace rovalt::tks {
namespace {

using json::Json;

// C's printf of the values: the portal reads "%.2f" rounding as C prints it.
std::string F(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass only measures, the second fills a string of exactly that size. The
// first pass uses up `ap`, so the second needs its own copy. An empty or failed format returns "".
std::string F(const char* fmt, ...) {
  va_list ap, ap2;
  va_start(ap, fmt);
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the terminator vsnprintf writes; it lands on the string's own closing
  // null.
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
  va_end(ap2);
  va_end(ap);
  return out;
}

// One file being assembled: every line, the last too, ends CR LF.
class Lines {
 public:
  void Add(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
  }
  // For text whose lines already end in CR LF, such as the form 0700 body; Add would put an empty
  // line after it.
  void AddRaw(std::string_view already_terminated) { text_.append(already_terminated); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Values fixed once per run.
struct Run {
  // `header_date` goes inside the files and may be the period as sent, while `name_date` goes into
  // file names and is eight digits. `letter` and `letter_no` follow from `kind`; `asset` is
  // already text because it is only printed.
  std::string bank, header_date, name_date, year, kind, letter, letter_no, asset;
};

// Declared ahead because Builder checks transparency keys with it.
bool IsPlainCode(std::string_view s, size_t max);

// Only the lower end is replaced: 0 becomes 3, but 7 is written as 7.
int RatingOr3(int v) { return v <= 0 ? 3 : v; }
// Both ends are replaced, so 0 and 6 both become 1; a missing indicator is passed as 0 and is
// therefore written as score 1.
int ScoreOr1(int v) { return v >= 1 && v <= 5 ? v : 1; }
// Halves go away from zero: 2.5 becomes 3 and 2.4 becomes 2.
int RoundHalfAway(double v) { return static_cast<int>(std::round(v)); }

// The pointer leads into the report's own map and lasts only as long as the report; null stands
// for a missing map as well as a missing code.
const TksIndicatorScore* FindScore(const std::optional<ScoreMap>& m, const std::string& code) {
  if (!m) return nullptr;
  auto it = m->find(code);
  return it == m->end() ? nullptr : &it->second;
}

const RiskPillarResult* FindPillar(const TksFullData& r, int n) {
  const RiskPillarResult* found = nullptr;
  for (const auto& p : r.risk_pillars)
    if (p.pillar_num == n) found = &p;  // the later one counts
  return found;
}

// As with pillars, the last entry with the number wins when a factor is listed twice.
const GcgFactorResult* FindFactor(const TksFullData& r, int n) {
  const GcgFactorResult* found = nullptr;
  for (const auto& f : r.gcg_factors)
    if (f.factor_num == n) found = &f;
  return found;
}

// The rows of a transparency key; empty when absent or not a list.
const Json& Rows(const TksFullData& r, const std::string& key) {
  static const Json kNone = Json::array();
  if (!r.transparansi.is_object()) return kNone;
  auto it = r.transparansi.find(key);
  return it != r.transparansi.end() && it->is_array() ? *it : kNone;
}

// A statement value as text: numbers in the shortest form that reads back, never an exponent.
std::string ValueText(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return "";
    // Without an exponent the longest values are the tiniest ones, a little over 320 characters,
    // so 512 holds any finite double. 1500000.0 is written "1500000" and 0.1 as "0.1".
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : "";
  }
  return v.dump();
}

// The field order of the transparency forms: listed names (with the name used in place of a
// missing one), then every further field in byte order of its name.
struct Slot {
  const char* name;
  // Consulted only when `name` is absent from the row. A1200 without "kegiatan" prints "uraian" in
  // that place; with both present, "uraian" is printed again among the further fields at the end.
  const char* fallback;  // nullptr when none
};
// Keys not listed here, including the statement forms 2000 to 3004, have no fixed order, and their
// fields are written in byte order of their names.
const std::map<std::string, std::vector<Slot>>& FieldOrders() {
  static const std::map<std::string, std::vector<Slot>> k = {
      {"A0110", {{"nama", nullptr}, {"nik", nullptr}, {"jabatan", nullptr}, {"tugas", nullptr}}},
      {"A0120", {{"nama", nullptr}, {"nik", nullptr}, {"jabatan", nullptr}, {"tugas", nullptr}}},
      {"A0132",
       {{"nama", nullptr}, {"nik", nullptr}, {"komite", nullptr}, {"jabatan", nullptr}, {"keahlian", nullptr},
        {"independensi", nullptr}}},
      {"A0610",
       {{"jenis", nullptr}, {"jumlah_direksi", nullptr}, {"nominal_direksi", nullptr},
        {"jumlah_komisaris", nullptr}, {"nominal_komisaris", nullptr}}},
      {"A0810", {{"tanggal_rapat", nullptr}, {"agenda", nullptr}, {"kehadiran", nullptr}}},
      {"A0900",
       {{"jenis_fraud", nullptr}, {"jumlah_kasus", nullptr}, {"diselesaikan", nullptr}, {"proses_hukum", nullptr},
        {"tindak_lanjut", nullptr}}},
      {"A1000", {{"uraian", nullptr}, {"status", nullptr}}},
      {"A1100", {{"pihak", nullptr}, {"transaksi", nullptr}, {"nominal", nullptr}, {"keterangan", nullptr}}},
      {"A1200", {{"tanggal", nullptr}, {"kegiatan", "uraian"}, {"nominal", nullptr}, {"penerima", "pihak"}}},
  };
  return k;
}

// The row's values, sanitised, in the form's order, each preceded by "|".
std::string RowValues(const std::string& key, const Json& row) {
  static const Json kEmpty = Json::object();
  // A row that is no object is treated as an empty one: it still yields the empty listed fields,
  // so for A1000 the result is "||".
  const Json& obj = row.is_object() ? row : kEmpty;
  // These names are never written as values: the caller puts "kode_komponen" in the first field
  // itself, and "id" is left out.
  std::set<std::string> used = {"kode_komponen", "id"};
  std::string out;
  auto it = FieldOrders().find(key);
  if (it != FieldOrders().end()) {
    for (const Slot& s : it->second) {
      used.insert(s.name);
      std::string v;
      // Presence decides, not content: a null value is written empty and does not bring in the
      // fallback.
      if (auto f = obj.find(s.name); f != obj.end()) {
        v = ValueText(*f);
      } else if (s.fallback) {
        if (auto g = obj.find(s.fallback); g != obj.end()) {
          v = ValueText(*g);
          used.insert(s.fallback);
        }
      }
      // An absent listed field still writes its pipe, which keeps the later columns in position.
      out += utils::Cat({"|", SanitizeText(v)});
    }
  }
  // nlohmann's object keeps its names in byte order.
  for (auto f = obj.begin(); f != obj.end(); ++f)
    if (!used.count(f.key())) out += "|" + SanitizeText(ValueText(f.value()));
  return out;
}

// Assembles the files of one run in memory. It keeps references to the report and settings and a
// plain pointer to the paper, so all three must outlive it; BuildVozavFiles uses it as a local.
// Each family method appends to `files`, and the order of those calls becomes the order of writing
// and of the archive.
class Builder {
 public:
  Builder(const TksFullData& r, const VozavPaper* paper, const VozavSettings& st, Run run)
      : r_(r), paper_(paper), st_(st), run_(std::move(run)) {}

  std::vector<GeneratedFileItem> files;

  // Needs a paper: form 0700 dereferences `paper_` unchecked, and BuildVozavFiles throws before
  // this point when a combined mode has none. Missing pillars and factors do not shorten the
  // output, because the loops run over the catalogues and hand a null result to the form methods.
  void Tksbprks() {
    Form0000();
    for (const auto& p : RiskCatalogue()) {
      const RiskPillarResult* res = FindPillar(r_, p.pillar_num);
      PillarMain(p, res);
      PillarInherent(p, res);
      PillarKpmr(p, res);
    }
    Form1000();
    for (const auto& f : GcgCatalogue()) FactorForm(f);
    {
      Lines l = Open(Hb("0700"));
      l.AddRaw(buildForm0700Body(r_, *paper_));
      Push(Nb("0700"), "0700", "TKSBPRKS", l);
    }
    Statements();
  }

  void Tksas() {
    const auto& h = r_.header;
    {
      Lines l = Open(Hl("TKSAS", "B0000"));
      // The casts make the arguments match %lld on platforms where int64_t is not long long.
      l.Add(F("D01|130100000000|%s|%s|%s|%lld|%lld|%s|%d|%.2f|%d|%s", S(h.nama_bank).c_str(),
              S(h.alamat_bank).c_str(), S(h.no_telp_bank).c_str(), static_cast<long long>(h.modal_inti),
              static_cast<long long>(h.total_aset), h.bobot_bpr.c_str(), h.status_audit_ekstern,
              h.nilai_komposit_gcg, h.peringkat_komposit_gcg, S(h.analisis_umum_gcg).c_str()));
      Push(Nl("TKSAS", "B0000", "TA"), "B0000", "TKSAS", l);
    }
    {
      Lines l = Open(Hl("TKSAS", "B0001"));
      // This list follows the factors present in the report, in their order, while the sheets
      // below follow the catalogue. A factor absent from the report thus has no line here but
      // still gets its own sheet.
      for (const auto& f : r_.gcg_factors)
        l.Add(F("D01|%s|%.3f|%.2f|%.2f|%.2f|%.2f|%.3f|%s", f.code.c_str(), f.bobot, f.nilai_struktur,
                f.nilai_proses, f.nilai_hasil, f.penjumlahan_sph, f.total_nilai_faktor, S(f.kesimpulan).c_str()));
      // The composite value goes into the seventh column after the code, under the factors'
      // totals; the empty fields stand for the weight and the partial values.
      l.Add(F("D01|1200||||||%.3f|", h.nilai_komposit_gcg));
      l.Add(F("D01|1300||||||%d|", h.peringkat_komposit_gcg));
      Push(Nl("TKSAS", "B0001", "TA"), "B0001", "TKSAS", l);
    }
    for (const auto& f : GcgCatalogue()) {
      const GcgFactorResult* res = FindFactor(r_, f.factor_num);
      Lines l = Open(Hl("TKSAS", f.sheet));
      for (const auto& ind : f.indicators) {
        const TksIndicatorScore* sc = res ? FindScore(res->scores, ind.code) : nullptr;
        // An unscored indicator is written with score 1 and an empty note; the combined module's
        // factor forms fill in a sentence instead.
        l.Add(F("D01||%s|%d|%s", ind.code.c_str(), ScoreOr1(sc ? sc->skor : 0),
                S(sc ? sc->keterangan : "").c_str()));
      }
      Push(Nl("TKSAS", f.sheet, "TA"), f.sheet, "TKSAS", l);
    }
  }

  // Writes one file per non-empty list in the transparency data whose key starts with "A"; other
  // keys and empty lists are passed over. A refused key throws while everything is still in
  // memory, so no folder has been made by then.
  void Tkbprka() {
    bool own_a0000 = false;
    if (r_.transparansi.is_object()) {
      for (auto it = r_.transparansi.begin(); it != r_.transparansi.end(); ++it) {
        const std::string& key = it.key();
        if (key.empty() || key[0] != 'A' || !it->is_array() || it->empty()) continue;
        // The key names a file: only a plain code may, and a crafted one is refused, not dropped.
        if (!IsPlainCode(key, 20)) throw InvalidInput("kode formulir transparansi tidak valid: " + S(key));
        if (key == "A0000") own_a0000 = true;
        Lines l = Open(Hk(key));
        for (const Json& row : *it) {
          // Stays empty for a missing or non-text code. An A1000 row with only uraian "x" and
          // status "y" becomes "D01||x|y".
          std::string kode;
          if (row.is_object())
            if (auto k = row.find("kode_komponen"); k != row.end() && k->is_string()) kode = S(k->get<std::string>());
          // A row without its component code keeps an empty first field so the values stay put.
          l.Add("D01|" + kode + RowValues(key, row));
        }
        Push(Nk(key), key, "TKBPRKA", l);
      }
    }
    // Rows stored under A0000 replace the general line below; without this return the run would
    // hold two files of the same name.
    if (own_a0000) return;
    const auto& h = r_.header;
    Lines l = Open(Hk("A0000"));
    l.Add("D01|000100000000|" + S(h.alamat_bank) + "|" + S(h.no_telp_bank) + "|Laporan Tata Kelola " +
          S(h.nama_bank) + " " + run_.year);
    Push(Nk("A0000"), "A0000", "TKBPRKA", l);
  }

  // Writes the ratings as stored, with 0 for a missing pillar, whereas the combined module puts 3
  // in place of 0. Changing one family's default must not leak into the other.
  void Prbprks() {
    const auto& h = r_.header;
    {
      Lines l = Open(Hl("PRBPRKS", "0000"));
      for (int n = 1; n <= 6; ++n) {
        const RiskPillarResult* p = FindPillar(r_, n);
        const int i = p ? p->tingkat_risiko_inheren : 0, k = p ? p->tingkat_kpmr : 0,
                  t = p ? p->tingkat_risiko_netto : 0;
        // The three ratings are written twice in a row. Pillar 1 with inherent 2, control 3 and
        // net 2 gives "D01|+ |0001|2|3|2|2|3|2".
        l.Add(F("D01|+ |%04d|%d|%d|%d|%d|%d|%d", n, i, k, t, i, k, t));
      }
      l.Add(F("D01|+ |0000|||%d|||%d", h.peringkat_komposit_risiko, h.peringkat_komposit_risiko));
      l.Add("F01|" + S(h.analisis_umum_risiko));
      Push(Nl("PRBPRKS", "0000", "SE"), "0000", "PRBPRKS", l);
    }
    for (const auto& p : RiskCatalogue()) {
      const RiskPillarResult* res = FindPillar(r_, p.pillar_num);
      const int n = p.pillar_num;
      const int inh = res ? res->tingkat_risiko_inheren : 0, kp = res ? res->tingkat_kpmr : 0,
                net = res ? res->tingkat_risiko_netto : 0;
      const std::string an = S(res ? res->analisis : "");
      {
        Lines l = Open(Hl("PRBPRKS", p.form_main));
        // The pillar number is the first digit of the line code: pillar 1 writes 1100, 1200 and
        // 1300 here.
        l.Add(F("D01|+ |%d100|%d|%s", n, net, an.c_str()));
        l.Add(F("D01|+ |%d200|%d|%s", n, inh, an.c_str()));
        l.Add(F("D01|+ |%d300|%d|%s", n, kp, an.c_str()));
        Push(Nl("PRBPRKS", p.form_main, "SE"), p.form_main, "PRBPRKS", l);
      }
      {
        Lines l = Open(Hl("PRBPRKS", p.form_inh));
        for (const auto& ind : p.inheren) l.Add("D01|+ |" + InherentLine(ind, res));
        // The empty field is the ratio column of the indicator lines above, so the rating and
        // analysis stay under score and note. The control form below has no ratio column and thus
        // no gap.
        l.Add(F("D01|+ |%d292||%d|%s", n, inh, an.c_str()));
        Push(Nl("PRBPRKS", p.form_inh, "SE"), p.form_inh, "PRBPRKS", l);
      }
      {
        Lines l = Open(Hl("PRBPRKS", p.form_kpmr));
        for (const auto& ind : p.kpmr) l.Add("D01|+ |" + KpmrLine(ind, res));
        l.Add(F("D01|+ |%d350|%d|%s", n, kp, an.c_str()));
        Push(Nl("PRBPRKS", p.form_kpmr, "SE"), p.form_kpmr, "PRBPRKS", l);
      }
    }
  }

 private:
  static std::string S(std::string_view s) { return SanitizeText(s); }

  // Header lines and file names of the four families.
  std::string Hb(const std::string& form) const {
    // This family carries total assets in its header and not the report kind. For bank 600001,
    // period 20250630, assets 5000000000 and kind "0", form 0000 opens with
    // "H01|010201|600001|2025-06-30|TKSBPRKS|0000|5000000000|B||0".
    return "H01|010201|" + run_.bank + "|" + run_.header_date + "|TKSBPRKS|" + form + "|" + run_.asset + "|B|" +
           run_.letter_no + "|0";
  }
  std::string Nb(const std::string& form) const {
    // Gives for example "TKSBPRKS-0000-R-S-20250630-600001-01.txt". RunValues has already limited
    // the bank code to letters and digits and the date to digits, since both end up in a path.
    return "TKSBPRKS-" + form + "-" + run_.letter + "-S-" + run_.name_date + "-" + run_.bank + "-01.txt";
  }
  std::string Hl(const std::string& module, const std::string& form) const {
    // Shared by TKSAS and PRBPRKS: the report kind stands where the combined header has the
    // assets, and the letter number closes the line.
    return "H01|010201|" + run_.bank + "|" + run_.header_date + "|" + module + "|" + form + "|" + run_.kind + "|" +
           run_.letter_no;
  }
  std::string Nl(const std::string& module, const std::string& form, const char* tag) const {
    return module + "-" + form + "-" + run_.letter + "-" + tag + "-" + run_.name_date + "-" + run_.bank + "-01.txt";
  }
  std::string Hk(const std::string& key) const {
    // Differs from Hl in having no report kind and in ending with an empty field after the letter
    // number.
    return "H01|010201|" + run_.bank + "|" + run_.header_date + "|TKBPRKA|" + key + "|" + run_.letter_no + "|";
  }
  std::string Nk(const std::string& key) const {
    return "TKBPRKA-" + key + "-" + run_.letter + "-A-" + run_.name_date + "-" + run_.bank + "-01.txt";
  }

  static Lines Open(const std::string& header) {
    Lines l;
    l.Add(header);
    return l;
  }
  // Takes the text out of `l`, which must not be used afterwards. The size is counted on the moved
  // text in bytes, so a non-ASCII letter counts more than once.
  void Push(std::string name, std::string form, const char* category, Lines& l) {
    GeneratedFileItem it;
    it.filename = std::move(name);
    it.form_code = std::move(form);
    it.category = category;
    it.preview = l.Take();
    it.size = static_cast<int64_t>(it.preview.size());
    files.push_back(std::move(it));
  }

  static std::string InherentLine(const RiskIndicatorMeta& ind, const RiskPillarResult* res) {
    const TksIndicatorScore* sc = res ? FindScore(res->inheren_scores, ind.code) : nullptr;
    const double rasio = sc ? sc->rasio : 0;
    // A ratio is printed only for an indicator that has one and only above 0, so a stored 0 looks
    // the same as no ratio. With no stored score the line is the code followed by "||1|".
    const std::string ratio = ind.has_rasio && rasio > 0 ? F("%.2f", rasio) : "";
    return F("%s|%s|%d|%s", ind.code.c_str(), ratio.c_str(), ScoreOr1(sc ? sc->skor : 0),
             S(sc ? sc->keterangan : "").c_str());
  }
  static std::string KpmrLine(const RiskIndicatorMeta& ind, const RiskPillarResult* res) {
    const TksIndicatorScore* sc = res ? FindScore(res->kpmr_scores, ind.code) : nullptr;
    return F("%s|%d|%s", ind.code.c_str(), ScoreOr1(sc ? sc->skor : 0), S(sc ? sc->keterangan : "").c_str());
  }

  void Form0000() {
    Lines l = Open(Hb("0000"));
    for (int n = 1; n <= 6; ++n) {
      const RiskPillarResult* p = FindPillar(r_, n);
      // A missing pillar passes 0 three times and so comes out as 3 in all six columns:
      // "D01|0001|3|3|3|3|3|3".
      const int i = RatingOr3(p ? p->tingkat_risiko_inheren : 0), k = RatingOr3(p ? p->tingkat_kpmr : 0),
                t = RatingOr3(p ? p->tingkat_risiko_netto : 0);
      l.Add(F("D01|%04d|%d|%d|%d|%d|%d|%d", n, i, k, t, i, k, t));
    }
    const int c = RatingOr3(r_.header.peringkat_komposit_risiko);
    // The composite has no inherent or control rating; it fills only the net column of both
    // halves.
    l.Add(F("D01|0000|||%d|||%d", c, c));
    l.Add("F01|" + S(r_.header.analisis_umum_risiko));
    Push(Nb("0000"), "0000", "TKSBPRKS", l);
  }

  void PillarMain(const RiskPillarMeta& p, const RiskPillarResult* res) {
    const std::string an = S(res ? res->analisis : "");
    Lines l = Open(Hb(p.form_main));
    // The three lines carry net, inherent and control rating in that order and repeat the pillar's
    // one analysis text.
    l.Add(F("D01|%d100|%d|%s", p.pillar_num, RatingOr3(res ? res->tingkat_risiko_netto : 0), an.c_str()));
    l.Add(F("D01|%d200|%d|%s", p.pillar_num, RatingOr3(res ? res->tingkat_risiko_inheren : 0), an.c_str()));
    l.Add(F("D01|%d300|%d|%s", p.pillar_num, RatingOr3(res ? res->tingkat_kpmr : 0), an.c_str()));
    Push(Nb(p.form_main), p.form_main, "TKSBPRKS", l);
  }

  void PillarInherent(const RiskPillarMeta& p, const RiskPillarResult* res) {
    Lines l = Open(Hb(p.form_inh));
    for (const auto& ind : p.inheren) l.Add("D01|" + InherentLine(ind, res));
    l.Add(F("D01|%d292||%d|%s", p.pillar_num, RatingOr3(res ? res->tingkat_risiko_inheren : 0),
            S(res ? res->analisis : "").c_str()));
    Push(Nb(p.form_inh), p.form_inh, "TKSBPRKS", l);
  }

  void PillarKpmr(const RiskPillarMeta& p, const RiskPillarResult* res) {
    Lines l = Open(Hb(p.form_kpmr));
    for (const auto& ind : p.kpmr) l.Add("D01|" + KpmrLine(ind, res));
    l.Add(F("D01|%d350|%d|%s", p.pillar_num, RatingOr3(res ? res->tingkat_kpmr : 0),
            S(res ? res->analisis : "").c_str()));
    Push(Nb(p.form_kpmr), p.form_kpmr, "TKSBPRKS", l);
  }

  void Form1000() {
    static const char* const kTitles[12] = {
        "Faktor 1: Aspek Pemegang Saham",
        "Faktor 2: Pelaksanaan tugas, tanggung jawab, dan wewenang Direksi",
        "Faktor 3: Pelaksanaan tugas, tanggung jawab, dan wewenang Dewan Komisaris",
        "Faktor 4: Kelengkapan dan pelaksanaan tugas Komite",
        "Faktor 5: Penanganan benturan kepentingan",
        "Faktor 6: Penerapan fungsi kepatuhan",
        "Faktor 7: Penerapan fungsi audit intern",
        "Faktor 8: Penerapan fungsi audit ekstern",
        "Faktor 9: Penerapan manajemen risiko dan strategi anti fraud termasuk sistem pengendalian intern",
        "Faktor 10: Batas maksimum pemberian kredit",
        "Faktor 11: Integritas pelaporan dan sistem teknologi informasi",
        "Faktor 12: Rencana bisnis",
    };
    // The twelve titles against the eleven assessed factors: shareholders are not assessed,
    // directors are factor 1, and the business plan (factor 10) is listed last.
    static constexpr int kFactorOfTitle[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};
    const auto& h = r_.header;
    Lines l = Open(Hb("1000"));
    for (int i = 0; i < 12; ++i) {
      // Index 0 means no factor, so the shareholder title gets the default 3. The last two titles
      // cross over: title 11 reads factor 11 and title 12 reads factor 10.
      const GcgFactorResult* f = kFactorOfTitle[i] ? FindFactor(r_, kFactorOfTitle[i]) : nullptr;
      // A total of 2.5 is written as 3 and 2.4 as 2. A total of 0.4 rounds to 0 and then takes the
      // default 3 like a missing factor.
      int v = f ? RoundHalfAway(f->total_nilai_faktor) : 0;
      if (v <= 0) v = 3;
      l.Add(F("D01|F%02d00|%s|%d", i + 1, kTitles[i], v));
    }
    // An unset composite becomes 3.00, in step with the default rating 3 on the next line.
    l.Add(F("D01|F1300|Nilai Komposit|%.2f", h.nilai_komposit_gcg <= 0 ? 3.0 : h.nilai_komposit_gcg));
    l.Add(F("D01|F1400|Peringkat Komposit|%d", RatingOr3(h.peringkat_komposit_gcg)));
    l.Add("D01|F1500|Kesimpulan Akhir|" + S(h.analisis_umum_gcg));
    l.Add("D01|F1600|Faktor Positif|Penerapan tata kelola dan budaya kepatuhan berjalan konsisten.");
    l.Add("D01|F1700|Faktor Negatif/Kelemahan|Tindak lanjut audit berkala terus disempurnakan.");
    Push(Nb("1000"), "1000", "TKSBPRKS", l);
  }

  void FactorForm(const GcgFactorMeta& f) {
    // Factor 1 gives form "1001" and factor 11 gives "1011".
    const std::string form = F("1%03d", f.factor_num);
    const GcgFactorResult* res = FindFactor(r_, f.factor_num);
    Lines l = Open(Hb(form));
    for (const auto& ind : f.indicators) {
      const TksIndicatorScore* sc = res ? FindScore(res->scores, ind.code) : nullptr;
      std::string note = S(sc ? sc->keterangan : "");
      // Tested after sanitising, so a note of only spaces or line breaks also takes the fixed
      // sentence.
      if (note.empty()) note = "Kriteria terpenuhi sesuai ketentuan yang berlaku.";
      l.Add("D01|" + ind.code + "|" + S(ind.desc) + "|" + note);
    }
    Push(Nb(form), form, "TKSBPRKS", l);
  }

  void Statements() {
    const std::string& nd = run_.name_date;
    const std::string& yr = run_.year;
    // Pairs a form with the component code its lines start with; the order here is the order of
    // the files. A form added here needs an entry in `fixed` as well, or `at` below throws
    // whenever the report has no rows for it.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"2000", "K1300"}, {"2001", "K1400"}, {"2002", "K1500"}, {"2003", "K1600"},
        {"2004", "K1700"}, {"2005", "K1800"}, {"3000", "A1900"}, {"3001", "A2000"},
        {"3002", "A2100"}, {"3003", "A2200"}, {"3004", "A2300"}};
    // The whole table is built on each run because the lines contain the run's date and year, the
    // bank's name and the settings. Values from the report and settings pass through S; `nd` and
    // `yr` are digits already.
    const std::map<std::string, std::vector<std::string>> fixed = {
        {"2000", {"D01|K1300|" + S(st_.nik_pejabat_2000) + "|" + S(r_.header.nama_bank) + "|110|04|04|" + nd}},
        {"2001", {"D01|K1400|KEBIJAKAN MANAJEMEN RISIKO|01/DIR/SK/" + yr + "|" + nd + "|SURAT KEPUTUSAN DIREKSI"}},
        {"2002",
         {"D01|K1500|Pelatihan Budaya Sadar Risiko BPR|" + nd +
          "|02|PERBARINDO|03|Pegawai & Pejabat Eksekutif|10|" + S(st_.kota_pelatihan_2002)}},
        {"2003",
         {"D01|K1600|Strategi Bisnis dan Kebijakan|Realisasi kinerja operasional dan penghimpunan dana telah "
          "berjalan memadai sesuai Rencana Bisnis Bank.|Penyaluran kredit dan pengelolaan risiko terus dipantau "
          "secara berkala.",
          "D01|K1600|Realisasi Kinerja Keuangan|Kecukupan permodalan dan likuiditas berada dalam batas aman "
          "regulasi OJK.|Menjaga rasio NPL dan efisiensi biaya operasional."}},
        {"2004",
         {"D01|K1700|Sistem Informasi Manajemen Risiko|" + nd +
          "|QUIB Core QXB|Penyusunan Laporan Terintegrasi|01"}},
        {"2005",
         {"D01|K1800|Evaluasi proses analisa kredit dan verifikasi agunan debitur secara memadai.|OJK|"
          "Menyempurnakan standar penilaian kredit dan pemantauan berkala.|Bank|01"}},
        {"3000",
         {"D01|A1900|Penilaian kecukupan dan efektivitas manajemen risiko serta kepatuhan prosedur "
          "operasional.|" + yr + "0101|" + nd,
          "D01|A1900|Penilaian kualitas kinerja dan pencapaian target yang tertuang dalam RBB.|" + yr + "0101|" + nd}},
        {"3001",
         {"D01|A2000|Pemeriksaan kepatuhan prosedur operasional kas dan administrasi kredit.|" + nd +
          "|Tidak ditemukan penyimpangan yang signifikan.|-"}},
        {"3002",
         {"D01|A2100|Penerapan PSAK/SAK EP dan audit laporan keuangan oleh Kantor Akuntan Publik.|Telah "
          "ditindaklanjuti dan disesuaikan dalam pencatatan akuntansi."}},
        {"3003",
         {"D01|A2200|Tindak lanjut pemenuhan rekomendasi pengawasan OJK.|Monitoring berkala dan penguatan fungsi "
          "kepatuhan.|Dilakukan evaluasi berkala.|" + nd}},
        {"3004",
         {"D01|A2300|Peningkatan kinerja operasional dan pengendalian internal dibanding periode sebelumnya.|"
          "Pengawasan melekat dilakukan oleh Direksi dan Dewan Komisaris.|01"}},
    };
    for (const auto& [form, code] : forms) {
      Lines l = Open(Hb(form));
      const Json& rows = Rows(r_, form);
      // One stored row is enough to replace all fixed lines of the form; the two are never mixed.
      // The form has no field order, so a row with "b" 1 and "a" "x" in form 3001 gives
      // "D01|A2000|x|1".
      if (!rows.empty()) {
        for (const Json& row : rows) l.Add("D01|" + code + RowValues(form, row));
      } else {
        for (const auto& line : fixed.at(form)) l.Add(line);
      }
      Push(Nb(form), form, "TKSBPRKS", l);
    }
  }

  const TksFullData& r_;
  const VozavPaper* paper_;
  const VozavSettings& st_;
  Run run_;
};

// Compares with ASCII ranges, so the locale has no influence and accented letters are refused.
// Empty text is refused too.
bool IsPlainCode(std::string_view s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The date is taken in the machine's local time zone. localtime_r fills the caller's own struct,
// so runs going on at the same time share no buffer.
std::string Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// Derives the values that headers and names share, and refuses a bad bank code before any line is
// built. `paper` may be null and serves only as a second source for the assets.
Run RunValues(const TksFullData& r, const VozavPaper* paper) {
  const auto& h = r.header;
  Run run;
  run.bank = std::string(TrimWhite(h.sandi_bank));
  if (run.bank.empty()) run.bank = "600001";
  // The code becomes part of the file names and the archive name, and IsVozavZipName later accepts
  // no more than these same characters and length.
  if (!IsPlainCode(run.bank, 12)) throw InvalidInput("sandi bank tidak valid: " + run.bank);
  // Header and names part ways on a malformed period: "2025-06" stays "2025-06" in the header,
  // while the names take today's date.
  run.header_date = FormatVozavDate(h.periode);
  std::string nd;
  for (char c : h.periode)
    if (c != '-') nd += c;
  nd = std::string(TrimWhite(nd));
  // Only eight digits name a file; anything else falls back to today, as a short period does.
  bool digits = nd.size() == 8;
  for (char c : nd) digits = digits && c >= '0' && c <= '9';
  run.name_date = digits ? nd : Today();
  // Follows the name's date, so a period that fell back to today also yields today's year in the
  // statement lines.
  run.year = run.name_date.substr(0, 4);
  // An empty kind counts as "0", which gives the letter R and drops the letter number even if one
  // is stored. Any other kind gives K and keeps the number.
  run.kind = h.jenis_laporan.empty() ? "0" : h.jenis_laporan;
  run.letter = run.kind == "0" ? "R" : "K";
  run.letter_no = run.kind == "0" ? "" : SanitizeText(h.no_surat);
  // The header's total wins when positive; otherwise the paper's average assets, rounded to a
  // whole number, then "0".
  if (h.total_aset > 0)
    run.asset = std::to_string(h.total_aset);
  else if (paper && paper->rata_rata_total_aset > 0)
    run.asset = F("%.0f", paper->rata_rata_total_aset);
  else
    run.asset = "0";
  return run;
}

}  // namespace

// Derives four component ratings, weighs them into the composite and writes them with their ratios
// and five narrative lines. The composite is worked out here from the ratings on every call, not
// read from the report. Unset ratings take their defaults first, so no component falls outside 1
// to 5.
std::string buildForm0700Body(const TksFullData& report, const VozavPaper& p) {
  const auto& h = report.header;
  const int roa_r = p.peringkat_roa <= 0 ? 3 : p.peringkat_roa;
  const int bopo_r = p.peringkat_bopo <= 0 ? 3 : p.peringkat_bopo;
  int earn = RoundHalfAway((roa_r + bopo_r + 2) / 3.0);
  // Only oversized stored ratings get here: two ratings of 9 give 20 / 3, rounded to 7, which is
  // replaced by 3.
  if (earn < 1 || earn > 5) earn = 3;
  // Unset capital ratings default to 1, not to 3 as the earnings ratings do.
  const int kpmm_r = p.peringkat_kpmm <= 0 ? 1 : p.peringkat_kpmm;
  const int core_r = p.peringkat_modal_inti <= 0 ? 1 : p.peringkat_modal_inti;
  // Dividing by 2.0 keeps the half: ratings 1 and 2 give 1.5 and round up to 2, where integer
  // division would give 1.
  int cap = RoundHalfAway((kpmm_r + core_r) / 2.0);
  if (cap < 1 || cap > 5) cap = 2;
  // Stricter than RatingOr3: a rating above 5 also becomes 3, since it enters the weighted sum.
  const int risk = h.peringkat_komposit_risiko >= 1 && h.peringkat_komposit_risiko <= 5 ? h.peringkat_komposit_risiko : 3;
  const int gcg = h.peringkat_komposit_gcg >= 1 && h.peringkat_komposit_gcg <= 5 ? h.peringkat_komposit_gcg : 3;
  // The weights add up to 1, so the sum stays between 1 and 5. Risk 2, governance 2, earnings 3
  // and capital 1 give 0.50 + 0.60 + 0.45 + 0.30 = 1.85, which is composite rating 2.
  const double wr = 0.25 * risk, wg = 0.30 * gcg, we = 0.15 * earn, wc = 0.30 * cap;
  const double comp = wr + wg + we + wc;
  const int comp_r = comp < 1.5 ? 1 : comp < 2.5 ? 2 : comp < 3.5 ? 3 : comp < 4.5 ? 4 : 5;

  Lines l;
  // Component lines leave the ratio empty and give rating, weight in percent and weighted value,
  // twice over: risk 2 writes "D01|7100||2|25|0.50||2|25|0.50".
  l.Add(F("D01|7100||%d|25|%.2f||%d|25|%.2f", risk, wr, risk, wr));
  l.Add(F("D01|7200||%d|30|%.2f||%d|30|%.2f", gcg, wg, gcg, wg));
  l.Add(F("D01|7300||%d|15|%.2f||%d|15|%.2f", earn, we, earn, we));
  // Detail lines do the reverse: ratio and rating are filled, weight and weighted value stay
  // empty, because only the component above them counts towards the composite.
  l.Add(F("D01|7310|%.2f|%d|||%.2f|%d||", p.roa, roa_r, p.roa, roa_r));
  l.Add(F("D01|7311|%.2f|%d|||%.2f|%d||", p.bopo, bopo_r, p.bopo, bopo_r));
  l.Add(F("D01|7312|%.2f|%d|||%.2f|%d||", p.nim, 2, p.nim, 2));
  l.Add(F("D01|7400||%d|30|%.2f||%d|30|%.2f", cap, wc, cap, wc));
  l.Add(F("D01|7410|%.2f|%d|||%.2f|%d||", p.rasio_kpmm, kpmm_r, p.rasio_kpmm, kpmm_r));
  l.Add(F("D01|7411|%.2f|%d|||%.2f|%d||", p.rasio_modal_inti, core_r, p.rasio_modal_inti, core_r));
  l.Add(F("D01|7500||||%.2f||||%.2f", comp, comp));
  l.Add(F("D01|7600||||%d||||%d", comp_r, comp_r));
  // A stored governance analysis replaces the generated summary entirely; only the generated text
  // quotes the ratings computed above.
  const std::string f1 =
      !h.analisis_umum_gcg.empty()
          ? h.analisis_umum_gcg
          : F("Berdasarkan evaluasi menyeluruh faktor Profil Risiko (Peringkat %d), Tata Kelola (Peringkat %d), "
              "Rentabilitas (Peringkat %d), dan Permodalan (Peringkat %d), Tingkat Kesehatan BPR ditetapkan pada "
              "Peringkat Komposit %d.",
              risk, gcg, earn, cap, comp_r);
  const std::string f2 =
      !h.analisis_umum_risiko.empty()
          ? h.analisis_umum_risiko
          : F("Profil risiko komposit BPR berada pada Peringkat %d dengan tingkat risiko terkelola baik.", risk);
  // Kept in a named string so that the pointer handed to F below stays valid while it formats.
  const std::string pred = h.predikat_gcg.empty() ? "Baik" : h.predikat_gcg;
  l.Add("F01|" + SanitizeText(f1));
  l.Add("F02|" + SanitizeText(f2));
  l.Add("F03|" + SanitizeText(F("Penerapan tata kelola BPR berada pada Peringkat %d (%s) dengan komitmen kepatuhan "
                                "dan integritas pengawasan yang memadai.",
                                gcg, pred.c_str())));
  l.Add("F04|" + SanitizeText(F("Kinerja rentabilitas dengan ROA %.2f%% (Pkt %d), BOPO %.2f%% (Pkt %d), dan NIM "
                                "%.2f%% (Pkt %d) mencerminkan efisiensi operasional BPR.",
                                p.roa, roa_r, p.bopo, bopo_r, p.nim, 2)));
  l.Add("F05|" + SanitizeText(F("Kondisi permodalan BPR sangat memadai dengan rasio KPMM/CAR sebesar %.2f%% (Pkt "
                                "%d) melampaui ketentuan minimum OJK 12%%.",
                                p.rasio_kpmm, kpmm_r)));
  return l.Take();
}

VozavBuild BuildVozavFiles(const TksFullData& report, const std::optional<VozavPaper>& paper,
                           const std::string& mode, const VozavSettings& settings) {
  // An empty mode counts as combined. LEGACY switches on both older families, GCG and RISK one
  // each; an unknown mode switches on none and returns a name with an empty file list.
  const bool combined = mode == "ALL" || mode == "TKSBPRKS" || mode.empty();
  const bool gcg = mode == "LEGACY" || mode == "GCG";
  const bool risk = mode == "LEGACY" || mode == "RISK";
  // Runs before the paper check because the message needs the date; a bad bank code is therefore
  // reported first when both are wrong.
  Run run = RunValues(report, paper ? &*paper : nullptr);
  if (combined && !paper) {
    throw InvalidInput("kertas kerja rasio periode " + run.name_date + " belum disimpan");
  }
  VozavBuild out;
  // Must be built before `run` is moved into the builder on the next line. Bank 600001 and
  // 20250630 give "TKSBPRKS_600001_20250630.zip", a form the download check accepts.
  out.zip_filename = (combined ? "TKSBPRKS_" : "VOZAV_TKS_") + run.bank + "_" + run.name_date + ".zip";
  Builder b(report, paper ? &*paper : nullptr, settings, std::move(run));
  if (combined) b.Tksbprks();
  // For LEGACY the governance files come before the risk files, and the archive keeps that order.
  if (gcg) {
    b.Tksas();
    b.Tkbprka();
  }
  if (risk) b.Prbprks();
  out.files = std::move(b.files);
  return out;
}

}  // namespace rovalt::tks
