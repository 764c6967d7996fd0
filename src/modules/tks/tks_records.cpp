/*
 * Translates report records to and from JSON. On the way in, the decoders look each member up with
 * Member and hand it to small typed readers that turn an absent value into zero or empty text and
 * end in Wrong when the kind does not fit. SaveRequestFromJson combines those decoders for a
 * posted request. On the way out, the ToJson overloads nest into each other, and EncodeRawData
 * uses them to build the stored text, under the same member names the list decoders read back. The
 * code keeps no state between calls apart from one constant empty object.
 */
#include "modules/tks/tks_records.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using json::Json;
using json::OrderedJson;

// Compares byte by byte, so a difference in length settles it at once. The casts matter because
// std::tolower is undefined for a negative char, which bytes above 127 can be.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Null and "" both stand for an absent value.
bool Absent(const Json* v) {
  // The pointer test has to stay first, since the other two dereference it. Text made only of
  // whitespace counts as absent too, so "  " reads like null.
  return v == nullptr || v->is_null() ||
         (v->is_string() && utils::TrimSpace(v->get_ref<const std::string&>()).empty());
}

// Being [[noreturn]], it lets readers such as Number and Text end in this call without a return
// value.
[[noreturn]] void Wrong(std::string_view name, std::string_view want) {
  throw Error("nilai " + std::string(name) + " harus " + std::string(want));
}

// Absent gives 0, and numeric text is accepted with blanks around it: " 12.5 " reads as 12.5.
// Booleans, lists and objects fall through to the error.
double Number(const Json& obj, std::string_view name) {
  const Json* v = Member(obj, name);
  if (Absent(v)) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    const std::string_view s = utils::TrimSpace(v->get_ref<const std::string&>());
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // from_chars stops quietly at the first character it can't use, so the end pointer is compared
    // as well: "12abc" and "12,5" both stop early and are refused. It also parses "nan" and "inf",
    // which isfinite keeps out.
    if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(d)) return d;
  }
  Wrong(name, "berupa angka");
}

// Integers are taken directly because a double is exact only up to 2^53: 9007199254740993 would
// come back as 9007199254740992. Everything else goes through Number and loses its fraction toward
// zero, so "2.7" gives 2 and -2.7 gives -2.
int64_t Int64(const Json& obj, std::string_view name) {
  const Json* v = Member(obj, name);
  if (v && v->is_number_integer()) return v->get<int64_t>();
  const double d = Number(obj, name);
  // Converting a double outside the int64_t range is undefined, so the limit sits a little below
  // 2^63 (about 9.223e18).
  if (d > 9.2e18 || d < -9.2e18) Wrong(name, "berupa angka bulat");
  return static_cast<int64_t>(d);
}

// Checks the range before narrowing, so 2147483648 throws instead of wrapping to a negative
// number.
int Int(const Json& obj, std::string_view name) {
  const int64_t v = Int64(obj, name);
  if (v > 2147483647LL || v < -2147483648LL) Wrong(name, "berupa angka bulat");
  return static_cast<int>(v);
}

// A number is accepted and becomes its JSON spelling, so 0 reads as "0". Text is returned
// untrimmed, and booleans, lists and objects are refused.
std::string Text(const Json& obj, std::string_view name) {
  const Json* v = Member(obj, name);
  if (v == nullptr || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return v->dump();
  Wrong(name, "berupa teks");
}

using utils::Upper;

// Keeps "never scored" apart from "no entries": null gives nullopt and {} gives an empty map,
// which ToJson writes back as null and {}. An entry that is itself null still keeps its code, with
// a zero score.
std::optional<ScoreMap> Scores(const Json& obj, std::string_view name) {
  const Json* v = Member(obj, name);
  if (Absent(v)) return std::nullopt;
  if (!v->is_object()) Wrong(name, "berupa objek");
  ScoreMap m;
  for (const auto& [key, entry] : v->items()) {
    TksIndicatorScore s;
    if (!Absent(&entry)) {
      // The error names the indicator code as it was posted, which tells the user which entry is
      // wrong.
      if (!entry.is_object()) Wrong(key, "berupa objek");
      s.code = Text(entry, "code");
      s.skor = Int(entry, "skor");
      s.rasio = Number(entry, "rasio");
      s.keterangan = Text(entry, "keterangan");
    }
    // The later of two spellings of one code wins, as a later duplicate member would.
    m[Upper(key)] = std::move(s);
  }
  return m;
}

// Returns a reference, either to the static empty object or to `v` itself, so `v` must outlive the
// result.
const Json& ObjectOrEmpty(const Json& v, std::string_view name) {
  static const Json kEmpty = Json::object();
  if (Absent(&v)) return kEmpty;
  if (!v.is_object()) Wrong(name, "berupa objek");
  return v;
}

// A list member: null and "" are an empty list.
const Json* List(const Json& obj, std::string_view name) {
  const Json* v = Member(obj, name);
  if (Absent(v)) return nullptr;
  if (!v->is_array()) Wrong(name, "berupa daftar");
  return v;
}

// Accepts one letter followed by at least one digit: "e01" passes, while "e", "01" and "e01a" do
// not.
bool IsComponentCode(const std::string& key) {
  if (key.size() < 2 || !std::isalpha(static_cast<unsigned char>(key[0]))) return false;
  for (size_t i = 1; i < key.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(key[i]))) return false;
  return true;
}

}  // namespace

// The result points into `obj` and holds only while that object lives unchanged. The slower scan
// runs only when the exact name is missing, and takes the first match in iteration order.
const Json* Member(const Json& obj, std::string_view name) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(std::string(name));
  if (it != obj.end()) return &*it;
  for (auto i = obj.begin(); i != obj.end(); ++i)
    if (SameName(i.key(), name)) return &*i;
  return nullptr;
}

// A braced list of pairs that each start with a string becomes a JSON object, not an array.
OrderedJson ToJson(const TksIndicatorScore& s) {
  return {{"code", s.code}, {"skor", s.skor}, {"rasio", s.rasio}, {"keterangan", s.keterangan}};
}

OrderedJson ToJson(const std::optional<ScoreMap>& m) {
  if (!m) return nullptr;
  // Started as an explicit object so that an empty map comes out as {} and not as null.
  OrderedJson o = OrderedJson::object();
  for (const auto& [code, s] : *m) o[code] = ToJson(s);
  return o;
}

OrderedJson ToJson(const GcgFactorResult& f) {
  return {{"factorNum", f.factor_num},
          {"code", f.code},
          {"title", f.title},
          {"bobot", f.bobot},
          {"nilaiStruktur", f.nilai_struktur},
          {"nilaiProses", f.nilai_proses},
          {"nilaiHasil", f.nilai_hasil},
          {"penjumlahanSph", f.penjumlahan_sph},
          {"totalNilaiFaktor", f.total_nilai_faktor},
          {"kesimpulan", f.kesimpulan},
          {"scores", ToJson(f.scores)}};
}

OrderedJson ToJson(const RiskPillarResult& p) {
  return {{"pillarNum", p.pillar_num},
          {"name", p.name},
          {"formMain", p.form_main},
          {"tingkatRisikoNetto", p.tingkat_risiko_netto},
          {"tingkatRisikoInheren", p.tingkat_risiko_inheren},
          {"tingkatKpmr", p.tingkat_kpmr},
          {"analisis", p.analisis},
          {"inherenScores", ToJson(p.inheren_scores)},
          {"kpmrScores", ToJson(p.kpmr_scores)}};
}

OrderedJson ToJson(const TksLaporanHeader& h) {
  OrderedJson o;
  o["id"] = h.id;
  o["periode"] = h.periode;
  o["tahun"] = h.tahun;
  o["semester"] = h.semester;
  o["sandiBank"] = h.sandi_bank;
  o["namaBank"] = h.nama_bank;
  o["alamatBank"] = h.alamat_bank;
  o["noTelpBank"] = h.no_telp_bank;
  o["modalInti"] = h.modal_inti;
  o["totalAset"] = h.total_aset;
  o["bobotBpr"] = h.bobot_bpr;
  o["jenisLaporan"] = h.jenis_laporan;
  o["noSurat"] = h.no_surat;
  o["statusAuditEkstern"] = h.status_audit_ekstern;
  o["nilaiKompositGcg"] = h.nilai_komposit_gcg;
  o["peringkatKompositGcg"] = h.peringkat_komposit_gcg;
  o["predikatGcg"] = h.predikat_gcg;
  o["peringkatKompositRisiko"] = h.peringkat_komposit_risiko;
  o["predikatRisiko"] = h.predikat_risiko;
  o["analisisUmumGcg"] = h.analisis_umum_gcg;
  o["analisisUmumRisiko"] = h.analisis_umum_risiko;
  o["statusLapor"] = h.status_lapor;
  // The record keeps an absent time as empty text; the zero time is put in only here, when the
  // JSON is written.
  o["createdAt"] = h.created_at.empty() ? kZeroTime : h.created_at;
  o["updatedAt"] = h.updated_at.empty() ? kZeroTime : h.updated_at;
  return o;
}

OrderedJson ToJson(const TksFullData& d) {
  OrderedJson o;
  o["header"] = ToJson(d.header);
  OrderedJson f = OrderedJson::array(), p = OrderedJson::array();
  for (const auto& x : d.gcg_factors) f.push_back(ToJson(x));
  for (const auto& x : d.risk_pillars) p.push_back(ToJson(x));
  o["gcgFactors"] = std::move(f);
  o["riskPillars"] = std::move(p);
  // Json and OrderedJson are different types, so the value crosses over as text.
  o["transparansi"] = OrderedJson::parse(d.transparansi.dump());
  if (d.rasio_workpaper) o["rasioWorkpaper"] = *d.rasio_workpaper;
  return o;
}

OrderedJson ToJson(const std::vector<TksLaporanHeader>& list) {
  // An empty list is written as null, not [], and readers of this JSON have to expect that.
  if (list.empty()) return nullptr;
  OrderedJson a = OrderedJson::array();
  for (const auto& h : list) a.push_back(ToJson(h));
  return a;
}

// An absent header decodes to a record of zeros and empty texts. The first member of the wrong
// kind throws, so the caller never receives a half-read header.
TksLaporanHeader HeaderFromJson(const Json& in) {
  const Json& j = ObjectOrEmpty(in, "header");
  TksLaporanHeader h;
  h.id = Int64(j, "id");
  h.periode = Text(j, "periode");
  h.tahun = Int(j, "tahun");
  h.semester = Int(j, "semester");
  h.sandi_bank = Text(j, "sandiBank");
  h.nama_bank = Text(j, "namaBank");
  h.alamat_bank = Text(j, "alamatBank");
  h.no_telp_bank = Text(j, "noTelpBank");
  h.modal_inti = Int64(j, "modalInti");
  h.total_aset = Int64(j, "totalAset");
  h.bobot_bpr = Text(j, "bobotBpr");
  h.jenis_laporan = Text(j, "jenisLaporan");
  h.no_surat = Text(j, "noSurat");
  h.status_audit_ekstern = Int(j, "statusAuditEkstern");
  h.nilai_komposit_gcg = Number(j, "nilaiKompositGcg");
  h.peringkat_komposit_gcg = Int(j, "peringkatKompositGcg");
  h.predikat_gcg = Text(j, "predikatGcg");
  h.peringkat_komposit_risiko = Int(j, "peringkatKompositRisiko");
  h.predikat_risiko = Text(j, "predikatRisiko");
  h.analisis_umum_gcg = Text(j, "analisisUmumGcg");
  h.analisis_umum_risiko = Text(j, "analisisUmumRisiko");
  h.status_lapor = Text(j, "statusLapor");
  h.created_at = Text(j, "createdAt");
  h.updated_at = Text(j, "updatedAt");
  return h;
}

std::vector<GcgFactorResult> FactorsFromJson(const Json& j) {
  std::vector<GcgFactorResult> out;
  if (Absent(&j)) return out;
  if (!j.is_array()) Wrong("gcgFactors", "berupa daftar");
  for (const Json& in : j) {
    // A null element is not dropped: it becomes a factor of zeros and empty texts, so [null,
    // {...}] yields two entries in their original order.
    const Json& e = ObjectOrEmpty(in, "gcgFactors");
    GcgFactorResult f;
    f.factor_num = Int(e, "factorNum");
    f.code = Text(e, "code");
    f.title = Text(e, "title");
    f.bobot = Number(e, "bobot");
    f.nilai_struktur = Number(e, "nilaiStruktur");
    f.nilai_proses = Number(e, "nilaiProses");
    f.nilai_hasil = Number(e, "nilaiHasil");
    f.penjumlahan_sph = Number(e, "penjumlahanSph");
    f.total_nilai_faktor = Number(e, "totalNilaiFaktor");
    f.kesimpulan = Text(e, "kesimpulan");
    f.scores = Scores(e, "scores");
    out.push_back(std::move(f));
  }
  return out;
}

// Works as FactorsFromJson does, except that each pillar carries two independent score maps,
// either of which may be absent.
std::vector<RiskPillarResult> PillarsFromJson(const Json& j) {
  std::vector<RiskPillarResult> out;
  if (Absent(&j)) return out;
  if (!j.is_array()) Wrong("riskPillars", "berupa daftar");
  for (const Json& in : j) {
    const Json& e = ObjectOrEmpty(in, "riskPillars");
    RiskPillarResult p;
    p.pillar_num = Int(e, "pillarNum");
    p.name = Text(e, "name");
    p.form_main = Text(e, "formMain");
    p.tingkat_risiko_netto = Int(e, "tingkatRisikoNetto");
    p.tingkat_risiko_inheren = Int(e, "tingkatRisikoInheren");
    p.tingkat_kpmr = Int(e, "tingkatKpmr");
    p.analisis = Text(e, "analisis");
    p.inheren_scores = Scores(e, "inherenScores");
    p.kpmr_scores = Scores(e, "kpmrScores");
    out.push_back(std::move(p));
  }
  return out;
}

// Only the keys are rewritten: "e01" becomes "E01", while a key that is no component code, such as
// "note", keeps its spelling. Rows are copied as posted.
Json TransparansiFromJson(const Json& j) {
  if (Absent(&j)) return nullptr;
  if (!j.is_object()) Wrong("transparansi", "berupa objek");
  Json out = Json::object();
  for (const auto& [key, rows] : j.items()) {
    const std::string k = IsComponentCode(key) ? Upper(key) : key;
    // An absent component keeps its key with a null value instead of disappearing from the report.
    if (Absent(&rows)) {
      out[k] = nullptr;
      continue;
    }
    if (!rows.is_array()) Wrong(key, "berupa daftar");
    // Rows are checked only for being objects; their members are not looked at, and an empty list
    // passes.
    for (const Json& r : rows)
      if (!r.is_object()) Wrong(key, "berisi objek");
    out[k] = rows;
  }
  return out;
}

// Here a null payload is refused, although a null header or list inside it is accepted. The header
// is decoded first, so its errors are reported before those of the lists.
SaveTksRequest SaveRequestFromJson(const Json& j) {
  if (!j.is_object()) throw Error("payload harus berupa objek JSON");
  SaveTksRequest r;
  const Json* h = Member(j, "header");
  // The temporary passed here lives until the call ends, which is enough because the decoder
  // returns its result by value.
  r.header = HeaderFromJson(h ? *h : Json());
  if (const Json* f = List(j, "gcgFactors")) r.gcg_factors = FactorsFromJson(*f);
  if (const Json* p = List(j, "riskPillars")) r.risk_pillars = PillarsFromJson(*p);
  const Json* t = Member(j, "transparansi");
  r.transparansi = TransparansiFromJson(t ? *t : Json());
  return r;
}

// Both lists are written as arrays even when empty, while an absent transparency object is written
// as null. The header is not included, since its values have columns of their own.
std::string EncodeRawData(const std::vector<GcgFactorResult>& factors,
                          const std::vector<RiskPillarResult>& pillars, const Json& transparansi) {
  OrderedJson o;
  OrderedJson f = OrderedJson::array(), p = OrderedJson::array();
  for (const auto& x : factors) f.push_back(ToJson(x));
  for (const auto& x : pillars) p.push_back(ToJson(x));
  o["gcgFactors"] = std::move(f);
  o["riskPillars"] = std::move(p);
  o["transparansi"] = OrderedJson::parse(transparansi.dump());
  return json::Encode(o);
}

}  // namespace rovalt::tks
