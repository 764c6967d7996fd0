/*
 * Turns the amounts entered for a period into capital, asset quality, earnings and liquidity
 * ratios, rates them from 1 to 5 and keeps the outcome as a JSON-backed worksheet. One key table
 * defines the fields of the tabs and their types, and construction, decoding and output all follow
 * it. A worksheet starts either from defaults or from posted or stored JSON; parsing alone does
 * not recalculate, so stored results stand until CalculateRasioWorkpaper runs. That calculation
 * works in place and its steps depend on order: weighted assets, then capital, then the other
 * ratios, and the ratings and recap last.
 */
#include "modules/tks/tks_workpaper.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>

#include "modules/tks/tks_records.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using json::Json;
using json::OrderedJson;

// Keys of each tab in their stored order; ":i" marks an integer, ":s" a text, the rest numbers.
const std::map<std::string, std::vector<std::string>, std::less<>>& Schemas() {
  // The std::less<> comparator lets find() take a string_view without building a string. Adding a
  // key here is enough to have it created, decoded and written; a result key must also be set by
  // the calculation, or it stays at the decoded value.
  static const std::map<std::string, std::vector<std::string>, std::less<>> s = {
      {"atmr",
       {"totalNominal", "totalCkpn", "totalJumlah", "totalAtmrGross", "faktorPengurangAtmr", "totalAtmr",
        "rasioAtmr"}},
      {"kpmm",
       {"statusAuditEkstern:i", "labaDiperhitungkan", "modalDisetor", "agioDisagio", "danaSetoranModal",
        "modalSumbangan", "tambahanModalDisetor", "cadanganUmum", "cadanganTujuan", "labaTahunLalu",
        "labaTahunBerjalan", "surplusRevaluasiAsetTetap", "rugiTahunLalu", "rugiTahunBerjalan",
        "pajakTangguhan", "goodwill", "biayaPraOperasi", "asetTakBerwujud", "aydaTanah1sd3Thn",
        "aydaTanah3sd5Thn", "aydaTanahLebih5Thn", "aydaNonTanah1sd2Thn", "aydaNonTanahLebih2Thn",
        "propertiTb1sd3Thn", "propertiTb3sd5Thn", "propertiTbLebih5Thn", "selisihKurangCkpnModalInti",
        "modalIntiUtama", "instrumenModalIntiTambahan", "agioModalIntiTambahan", "dsmModalIntiTambahan",
        "modalIntiTambahan", "modalInti", "modalPinjaman", "pinjamanSubordinasi",
        "pinjamanSubordinasiDiperhitungkan", "agioModalPelengkap", "dsmModalPelengkap", "cadanganRevaluasi",
        "cadanganRevaluasiDiperhitungkan", "ppapUmum", "maksPpapUmum", "ppapDiperhitungkan",
        "selisihKurangCkpnPelengkap", "modalPelengkap", "jumlahModalSebelumPengurang", "penyertaanModal",
        "kekuranganPpap", "totalPengurangModal", "totalModal", "totalAtmr", "rasioKpmm", "rasioModalInti",
        "targetKpmm", "targetModalInti", "statusKpmm:s", "peringkatKpmm:i", "predikatKpmm:s",
        "peringkatModalInti:i", "predikatModalInti:s"}},
      {"kap",
       {"lancar", "dpk", "kurangLancar", "diragukan", "macet", "totalAsetProduktif", "asetProduktifBermasalah",
        "rasioKap", "targetKap", "statusKap:s", "peringkatKap:i", "predikatKap:s"}},
      {"npl",
       {"kreditLancar", "kreditDpk", "kreditKurangLancar", "kreditDiragukan", "kreditMacet", "totalKredit",
        "nplGross", "rasioNplGross", "agunanDiperhitungkan", "ckpnNpl", "nplNet", "rasioNplNet",
        "targetNplGross", "targetNplNet", "statusNpl:s", "peringkatNplGross:i", "predikatNplGross:s",
        "peringkatNplNet:i", "predikatNplNet:s"}},
      {"ppka",
       {"ppapUmumWajib", "ppapKhususWajib", "ppapWajibDibentuk", "ppapTelahDibentuk", "selisihPpap", "rasioPpka",
        "targetPpka", "statusPpka:s", "peringkatPpka:i", "predikatPpka:s"}},
      {"rentabilitas",
       {"labaSebelumPajak", "labaSebelumPajakSetahun", "labaSetelahPajak", "labaSetelahPajakSetahun",
        "rataRataTotalAset", "rataRataModalSendiri", "pendapatanOperasional", "biayaOperasional",
        "pendapatanBunga", "bebanBunga", "pendapatanBungaBersih", "rataRataAsetProduktif", "roa", "roe", "bopo",
        "nim", "targetRoa", "targetBopo", "statusRentabilitas:s", "peringkatRoa:i", "predikatRoa:s",
        "peringkatBopo:i", "predikatBopo:s"}},
      {"cashRatio",
       {"kas", "giroBankLain", "tabunganBankLain", "totalAlatLikuid", "tabunganDpk", "depositoJatuhTempo1Bln",
        "kewajibanSegeraLain", "totalKewajibanLancar", "cashRatio", "targetCashRatio", "statusCashRatio:s",
        "peringkatCashRatio:i", "predikatCashRatio:s"}},
      {"ldr",
       {"totalKreditYangDiberikan", "tabungan", "deposito", "pinjamanDiterimaNonBank", "totalDpk", "ldr",
        "targetLdrMin", "targetLdrMax", "statusLdr:s", "peringkatLdr:i", "predikatLdr:s"}},
      {"ckpn",
       {"ckpnKas", "ckpnPenempatan", "ckpnKreditIndividual", "ckpnKreditKolektif", "ckpnKreditTotal",
        "ckpnAsetLainnya", "totalCkpnDibentuk", "ppapWajibDibentuk", "selisihCkpnPpap", "keterangan:s"}},
  };
  return s;
}

// Splits a schema entry into field name and type letter: "statusKpmm:s" gives {"statusKpmm", 's'},
// and "totalAtmr", with no colon, gives {"totalAtmr", 'n'} for a plain number.
std::pair<std::string, char> SplitKey(const std::string& k) {
  const auto c = k.find(':');
  if (c == std::string::npos) return {k, 'n'};
  return {k.substr(0, c), k[c + 1]};
}

// Marked noreturn so that the readers below can end in a call to it without a return value.
[[noreturn]] void Wrong(std::string_view name, std::string_view want) {
  throw Error("nilai " + std::string(name) + " harus " + std::string(want));
}

// Missing and null both count as 0, so a partly filled form is accepted. A number sent as text,
// such as "12", is refused instead of being converted.
double NumberOf(const Json* v, std::string_view name) {
  if (v == nullptr || v->is_null()) return 0;
  if (v->is_number()) return v->get<double>();
  Wrong(name, "berupa angka");
}

std::string TextOf(const Json* v, std::string_view name) {
  if (v == nullptr || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  Wrong(name, "berupa teks");
}

// Goes through double, so 3 and 3.0 both give 3 while 3.5 is refused. The range test has to come
// before the cast, because converting a double outside int's range is undefined behaviour.
int IntOf(const Json* v, std::string_view name) {
  const double d = NumberOf(v, name);
  if (d != std::floor(d) || d > 2147483647.0 || d < -2147483648.0) Wrong(name, "berupa angka bulat");
  return static_cast<int>(d);
}

// A rounded amount: two decimals, halves away from zero.
double RoundAmount(double v) { return std::round(v * 100) / 100; }

// One row of the standard ATMR table. bobot is a weight in percent, so 20 means 20%; header marks
// a group title whose sub-rows carry the amounts.
struct DefaultRow {
  const char* kode;
  const char* nama;
  double bobot;
  bool header;
};

// The order here is the order of the rows in a new worksheet. RebuildRows matches saved rows by
// kode, so a code must stay unique, and renaming one drops the amounts saved under the old code
// whenever the table is rebuilt.
constexpr DefaultRow kDefaultRows[] = {
    {"001", "1. Kas", 0, false},
    {"002", "2. Surat Berharga yang diterbitkan Bank Indonesia", 0, false},
    {"003", "3. Surat Berharga yang diterbitkan Pemerintah", 0, false},
    {"004", "4. Surat Berharga yang diterbitkan Pemerintah Daerah", 0, true},
    {"004a", "   a. Peringkat AAA s.d. AA", 20, false},
    {"004b", "   b. Peringkat A+ s.d. A-", 50, false},
    {"004c", "   c. Peringkat BBB+ s.d. BBB-", 50, false},
    {"004d", "   d. Peringkat BB+ s.d. B-", 100, false},
    {"004e", "   e. Peringkat kurang dari B-", 150, false},
    {"004f", "   f. Tanpa Peringkat", 50, false},
    {"005",
     "5. Kredit yang diberikan dengan agunan tunai sesuai POJK KA BPR, sebesar nilai terendah antara agunan dan "
     "baki debet",
     0, false},
    {"006", "6. Agunan yang Diambil Alih (AYDA) yang telah melampaui 1 (satu) tahun sejak tanggal pengambilalihan",
     0, false},
    {"007", "7. Properti Terbengkalai yang telah melampaui 1 (satu) tahun sejak tanggal penetapan", 0, false},
    {"008", "8. Kredit yang diberikan dengan agunan berupa emas perhiasan", 15, false},
    {"009",
     "9. Penempatan pada bank lain dalam bentuk giro, deposito, sertifikat deposito, tabungan, dan tagihan lain "
     "kepada bank lain",
     20, false},
    {"010", "10. Kredit kepada atau bagian kredit yang dijamin oleh bank lain atau Pemerintah Daerah", 20, true},
    {"010a", "   a. Kredit kepada bank lain", 20, false},
    {"010b", "   b. Kredit kepada pemerintah daerah", 20, false},
    {"010c", "   c. Bagian kredit yang dijamin oleh bank lain", 20, false},
    {"010d", "   d. Bagian kredit yang dijamin oleh pemerintah daerah", 20, false},
    {"011",
     "11. Bagian dari kredit yang dijamin oleh Badan Usaha Milik Negara (BUMN)/Badan Usaha Milik Daerah (BUMD) "
     "yang melakukan usaha sebagai penjamin kredit",
     20, false},
    {"012", "12. Bagian kredit yang dijamin dengan agunan tanah dan/atau bangunan yang dibebani hak tanggungan", 30,
     false},
    {"013", "13. Kredit kepada BUMN dan/atau BUMD yang tidak dijamin", 50, false},
    {"014", "14. Bagian dari kredit yang dijamin oleh BUMN dan/atau BUMD selain penjamin kredit", 50, false},
    {"015", "15. Bagian kredit yang dijamin oleh perusahaan asuransi/penjaminan swasta", 50, false},
    {"016", "16. Kredit kepada pegawai/pensiunan sesuai kriteria", 50, false},
    {"017", "17. Bagian kredit yang dijamin tanah dan/atau bangunan yang tidak dibebani hak tanggungan", 50, false},
    {"018", "18. Kredit kepada usaha mikro dan kecil (UMK) yang memenuhi kriteria", 70, false},
    {"019",
     "19. Bagian kredit yang dijamin kendaraan bermotor, mesin, dan/atau kapal yang dibebani jaminan fidusia", 70,
     false},
    {"020", "20. Penyertaan modal yang tidak menjadi pengurang modal", 100, false},
    {"021",
     "21. Tagihan lainnya kepada pihak selain bank dan/atau bagian kredit yang tidak dijamin dengan agunan "
     "tertentu",
     100, false},
    {"022", "22. Kredit dengan kualitas Macet atau telah melampaui jangka waktu jatuh tempo kredit", 100, false},
    {"023", "23. Aset tetap, inventaris, dan aset tidak berwujud", 100, false},
    {"024",
     "24. Agunan yang Diambil Alih (AYDA) yang belum melampaui 1 (satu) tahun sejak tanggal pengambilalihan", 100,
     false},
    {"025", "25. Properti Terbengkalai yang belum melampaui 1 (satu) tahun sejak tanggal penetapan", 100, false},
    {"026", "26. Aset lainnya selain yang tercantum pada angka 1 s.d. angka 25", 100, false},
};

// These key names must match the ones RowFromJson reads; a key changed on one side only would read
// back as 0 or empty text.
OrderedJson RowJson(const AtmrRow& r) {
  return OrderedJson{{"kode", r.kode},       {"namaKomponen", r.nama_komponen}, {"nominal", r.nominal},
                     {"ckpn", r.ckpn},       {"jumlah", r.jumlah},              {"bobot", r.bobot},
                     {"atmr", r.atmr},       {"isHeader", r.is_header}};
}

// Takes jumlah and atmr as sent; for rows that are not headers the calculation later replaces both
// from nominal, ckpn and bobot.
AtmrRow RowFromJson(const Json& j) {
  AtmrRow r;
  r.kode = TextOf(Member(j, "kode"), "kode");
  r.nama_komponen = TextOf(Member(j, "namaKomponen"), "namaKomponen");
  r.nominal = NumberOf(Member(j, "nominal"), "nominal");
  r.ckpn = NumberOf(Member(j, "ckpn"), "ckpn");
  r.jumlah = NumberOf(Member(j, "jumlah"), "jumlah");
  r.bobot = NumberOf(Member(j, "bobot"), "bobot");
  r.atmr = NumberOf(Member(j, "atmr"), "atmr");
  const Json* h = Member(j, "isHeader");
  // Unlike the numeric fields, an absent flag leaves the row's own default untouched, and a 0 or 1
  // in place of true or false is refused.
  if (h && !h->is_null()) {
    if (!h->is_boolean()) Wrong("isHeader", "berupa boolean");
    r.is_header = h->get<bool>();
  }
  return r;
}

// Trims the period and drops the hyphens, so "2024-06" becomes "202406". Other characters stay in,
// which is why callers test the result with AllDigits before converting it.
std::string Digits(std::string_view periode) {
  std::string out;
  for (char c : utils::TrimSpace(periode))
    if (c != '-') out += c;
  return out;
}

// Empty text counts as not numeric, so a true result means std::stoi has at least one digit to
// read.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Uses the server's local time zone. tm_mon counts from 0 and tm_year from 1900, hence the two
// corrections.
std::string TodayDdMmYyyy() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buf;
}

}  // namespace

// A name that is not in the schema leaves the tab without fields: Decode then reads nothing and
// the getters answer 0 or empty text.
WorkpaperTab::WorkpaperTab(std::string_view tab_name) {
  const auto it = Schemas().find(tab_name);
  if (it == Schemas().end()) return;
  for (const std::string& k : it->second) {
    const auto [name, kind] = SplitKey(k);
    // The starting value also records the type. Decode later looks at whether a field holds text,
    // an integer or a float, so 0 and 0.0 are not interchangeable here.
    if (kind == 's')
      fields_[name] = "";
    else if (kind == 'i')
      fields_[name] = 0;
    else
      fields_[name] = 0.0;
  }
}

// An unknown key or a text field reads as 0 without an error, so a misspelled key in the
// calculation shows up only as a missing amount.
double WorkpaperTab::N(std::string_view key) const {
  const auto it = fields_.find(std::string(key));
  return it != fields_.end() && it->is_number() ? it->get<double>() : 0;
}
// Stores a float and creates the key if it does not exist, which would add it to the output.
// Integer fields go through SetI, since a float stored there would change how Decode reads the
// field next time.
void WorkpaperTab::Set(std::string_view key, double v) {
  // -0 would be written as "-0.0".
  fields_[std::string(key)] = v == 0 ? 0.0 : v;
}
int WorkpaperTab::I(std::string_view key) const {
  const auto it = fields_.find(std::string(key));
  return it != fields_.end() && it->is_number() ? it->get<int>() : 0;
}
void WorkpaperTab::SetI(std::string_view key, int v) { fields_[std::string(key)] = v; }
std::string WorkpaperTab::S(std::string_view key) const {
  const auto it = fields_.find(std::string(key));
  return it != fields_.end() && it->is_string() ? it->get<std::string>() : "";
}
void WorkpaperTab::SetS(std::string_view key, std::string v) { fields_[std::string(key)] = std::move(v); }

// Walks the tab's own fields and not the keys of the input. Unknown input keys are therefore
// ignored, and a field the input lacks is reset to 0 or empty text even if it held a value before.
// The first value of the wrong type throws and names the field.
void WorkpaperTab::Decode(const Json& obj) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    const std::string& k = it.key();
    const Json* v = Member(obj, k);
    if (it->is_string())
      *it = TextOf(v, k);
    else if (it->is_number_integer())
      *it = IntOf(v, k);
    else {
      // Negative zero is turned into plain zero, as in Set.
      const double d = NumberOf(v, k);
      *it = d == 0 ? 0.0 : d;
    }
  }
}

// Key order is part of the output because OrderedJson keeps the order of insertion. The tabs go
// out as they stand, with nothing recalculated on the way.
json::OrderedJson ToJson(const TksRasioWorkpaper& w) {
  OrderedJson o;
  o["periode"] = w.periode;
  o["tanggalPerhitungan"] = w.tanggal_perhitungan;
  o["sandiBpr"] = w.sandi_bpr;
  o["namaBpr"] = w.nama_bpr;
  o["sumberData"] = w.sumber_data;
  o["rekapRasio"] = w.rekap_rasio;
  OrderedJson atmr;
  // The row list is placed ahead of the atmr totals and is created as an array first, so a
  // worksheet without rows writes [] and not null.
  atmr["rows"] = OrderedJson::array();
  for (const AtmrRow& r : w.atmr_rows) atmr["rows"].push_back(RowJson(r));
  for (auto it = w.atmr.fields().begin(); it != w.atmr.fields().end(); ++it) atmr[it.key()] = *it;
  o["atmr"] = std::move(atmr);
  o["kpmm"] = w.kpmm.fields();
  o["kap"] = w.kap.fields();
  o["npl"] = w.npl.fields();
  o["ppka"] = w.ppka.fields();
  o["rentabilitas"] = w.rentabilitas.fields();
  o["cashRatio"] = w.cash_ratio.fields();
  o["ldr"] = w.ldr.fields();
  o["ckpn"] = w.ckpn.fields();
  o["updatedAt"] = w.updated_at;
  // The note is left out altogether when it is empty; reading it back gives empty text again.
  if (!w.catatan.empty()) o["catatan"] = w.catatan;
  return o;
}

// Builds a worksheet from posted or stored JSON. Missing parts become zeros or empty text, while a
// wrong type throws an Error naming the field; ParseStoredWorkpaper turns that throw into an empty
// result.
TksRasioWorkpaper WorkpaperFromJson(const Json& j) {
  if (!j.is_object()) throw Error("kertas kerja rasio harus berupa objek JSON");
  TksRasioWorkpaper w;
  w.periode = TextOf(Member(j, "periode"), "periode");
  w.tanggal_perhitungan = TextOf(Member(j, "tanggalPerhitungan"), "tanggalPerhitungan");
  w.sandi_bpr = TextOf(Member(j, "sandiBpr"), "sandiBpr");
  w.nama_bpr = TextOf(Member(j, "namaBpr"), "namaBpr");
  w.sumber_data = TextOf(Member(j, "sumberData"), "sumberData");
  w.catatan = TextOf(Member(j, "catatan"), "catatan");
  // The recap is a result: kept as posted until the next calculation replaces it.
  if (const Json* rk = Member(j, "rekapRasio"); rk && rk->is_array()) {
    // Only these keys survive from a posted recap entry, in this order; others are dropped. Their
    // values are copied without a type check.
    static const char* kKeys[] = {"kodeRasio", "namaRasio", "kategori", "nilaiRasio", "ambangBatas",
                                  "satuan", "status", "peringkatSeojk", "predikatSeojk", "deskripsi"};
    for (const Json& item : *rk) {
      // A recap entry that is not an object is passed over, whereas an ATMR row that is not an
      // object fails the whole parse: the rows are input, the recap is rebuilt by the calculation.
      if (!item.is_object()) continue;
      OrderedJson o;
      // The value goes through text because the source and target are different JSON types, one of
      // which keeps insertion order.
      for (const char* k : kKeys)
        if (const Json* v = Member(item, k)) o[k] = OrderedJson::parse(v->dump());
      w.rekap_rasio.push_back(std::move(o));
    }
  }
  const Json* u = Member(j, "updatedAt");
  w.updated_at = TextOf(u, "updatedAt");
  // Must be declared outside the lambda: tab() returns a reference to it for a missing tab, and
  // that reference is used after the lambda has returned.
  const Json empty = Json::object();
  // Lets a missing or null tab decode like an empty object, which gives zeros and empty text. A
  // tab of another type, such as a list, is an error.
  auto tab = [&](const char* name) -> const Json& {
    const Json* t = Member(j, name);
    if (t == nullptr || t->is_null()) return empty;
    if (!t->is_object()) Wrong(name, "berupa objek");
    return *t;
  };
  const Json& a = tab("atmr");
  w.atmr.Decode(a);
  // Rows may be absent; the list then stays empty and the next calculation fills in the standard
  // rows.
  if (const Json* rows = Member(a, "rows"); rows && !rows->is_null()) {
    if (!rows->is_array()) Wrong("rows", "berupa daftar");
    for (const Json& r : *rows) {
      if (!r.is_object()) Wrong("rows", "berisi objek");
      w.atmr_rows.push_back(RowFromJson(r));
    }
  }
  w.kpmm.Decode(tab("kpmm"));
  w.kap.Decode(tab("kap"));
  w.npl.Decode(tab("npl"));
  w.ppka.Decode(tab("ppka"));
  w.rentabilitas.Decode(tab("rentabilitas"));
  w.cash_ratio.Decode(tab("cashRatio"));
  w.ldr.Decode(tab("ldr"));
  w.ckpn.Decode(tab("ckpn"));
  return w;
}

// Tests the shape only: date, T, time, optional fraction, and a zone that is Z or an offset such
// as +07:00. A time without a zone does not match. The pattern is static so that it is compiled
// once.
bool IsRfc3339(std::string_view s) {
  static const std::regex re(R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)");
  return std::regex_match(s.begin(), s.end(), re);
}

// Yields no worksheet for text that is not a JSON object, for a field of the wrong type and for an
// updatedAt that is not a full timestamp. Callers get one empty result for all of these and do not
// have to catch anything. An empty JSON object also fails, because its timestamp is empty.
std::optional<TksRasioWorkpaper> ParseStoredWorkpaper(std::string_view text) {
  const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  try {
    TksRasioWorkpaper w = WorkpaperFromJson(j);
    if (!IsRfc3339(w.updated_at)) return std::nullopt;
    return w;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string NowRfc3339() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  long ns = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000L);
  // The remainder takes the sign of the dividend, so a clock set before 1970 would give a negative
  // fraction; adding one second brings it back into range.
  if (ns < 0) ns += 1000000000L;
  std::tm tm{};
  localtime_r(&t, &tm);
  char base[40];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = base;
  // A zero fraction is left out. The same test keeps the trimming loop within the digits, since at
  // least one of them is not 0: ".120000000" becomes ".12".
  if (ns > 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09ld", ns);
    std::string f = frac;
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  char off[16];
  std::strftime(off, sizeof off, "%z", &tm);
  std::string z = off;
  // strftime writes the offset without a colon. UTC becomes Z, and "+0700" becomes "+07:00", which
  // is the form IsRfc3339 accepts.
  if (z == "+0000") return out + "Z";
  if (z.size() == 5) z.insert(3, ":");
  return out + z;
}

// Returns fresh copies, so callers can fill in amounts without touching the constant table.
std::vector<AtmrRow> GetDefaultAtmrRows() {
  std::vector<AtmrRow> rows;
  rows.reserve(std::size(kDefaultRows));
  for (const DefaultRow& d : kDefaultRows) {
    AtmrRow r;
    r.kode = d.kode;
    r.nama_komponen = d.nama;
    r.bobot = d.bobot;
    r.is_header = d.header;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Returns 0 for a month outside 1 to 12, which callers use as the sign of a bad month. February
// has 29 days in 2024 and 2000 but 28 in 1900, which is divisible by 100 and not by 400.
int LastDayOfMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Turns a period into DD/MM/YYYY without ever refusing it. "20240615" gives 15/06/2024, "2024-02"
// gives 29/02/2024, and a period of any other length below eight characters gives today's date.
// Use CheckWorkpaperPeriode where a bad period has to be rejected.
std::string formatTanggalTks(std::string_view periode) {
  const std::string p = Digits(periode);
  if (p.size() >= 8) return p.substr(6, 2) + "/" + p.substr(4, 2) + "/" + p.substr(0, 4);
  if (p.size() == 6) {
    // The month's own last day: a fixed 30 would name 30 February.
    int day = 30;
    // Guards std::stoi, which throws on text that does not start with a number. With letters in
    // the period, or a month such as 13, the day stays at 30.
    if (AllDigits(p)) {
      const int d = LastDayOfMonth(std::stoi(p.substr(0, 4)), std::stoi(p.substr(4, 2)));
      if (d > 0) day = d;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", day);
    return std::string(buf) + "/" + p.substr(4, 2) + "/" + p.substr(0, 4);
  }
  return TodayDdMmYyyy();
}

// Accepts a month or a full date, with or without hyphens, and throws InvalidInput otherwise. The
// calendar counts too: 20230229 fails because February 2023 ends on the 28th, and 20240229 passes.
void CheckWorkpaperPeriode(std::string_view periode) {
  const std::string p = Digits(periode);
  bool ok = AllDigits(p) && (p.size() == 6 || p.size() == 8);
  if (ok) {
    // Reached only when there are six or eight digits, so the substrings exist and the conversions
    // cannot throw.
    const int y = std::stoi(p.substr(0, 4)), m = std::stoi(p.substr(4, 2));
    const int last = LastDayOfMonth(y, m);
    ok = y >= 1 && last > 0;
    if (ok && p.size() == 8) {
      const int d = std::stoi(p.substr(6, 2));
      ok = d >= 1 && d <= last;
    }
  }
  if (!ok)
    throw InvalidInput("periode tidak valid: " + std::string(periode) + " (harus YYYYMM atau YYYYMMDD)");
}

// Creates a worksheet with standard rows, targets and no amounts, already calculated. The period
// is not checked here. With all tabs at zero, ratios where higher is better rate 5 and those where
// lower is better rate 1; PPKA comes out at 100 because nothing is required.
TksRasioWorkpaper InitDefaultRasioWorkpaper(const std::string& periode) {
  TksRasioWorkpaper w;
  w.periode = periode;
  w.tanggal_perhitungan = formatTanggalTks(periode);
  w.atmr_rows = GetDefaultAtmrRows();
  w.kpmm.SetI("statusAuditEkstern", 1);
  w.kpmm.Set("targetKpmm", 12);
  w.kpmm.Set("targetModalInti", 8);
  // This and the targets below, up to the LDR pair, are set only here. The calculation leaves them
  // alone, and the ratings come from the limits in RateRasio, so changing a target does not move a
  // rating.
  w.kap.Set("targetKap", 10.35);
  w.npl.Set("targetNplGross", 5);
  w.npl.Set("targetNplNet", 5);
  w.ppka.Set("targetPpka", 100);
  w.rentabilitas.Set("targetRoa", 1.215);
  w.rentabilitas.Set("targetBopo", 93.52);
  w.cash_ratio.Set("targetCashRatio", 4.05);
  w.ldr.Set("targetLdrMin", 80);
  w.ldr.Set("targetLdrMax", 94.75);
  w.ckpn.SetS("keterangan", "Sesuai SAK EP: CKPN Incurred / Kolektif dan Rekonsiliasi PPAP OJK");
  w.updated_at = NowRfc3339();
  CalculateRasioWorkpaper(w);
  return w;
}

double Round2(double v) { return RoundAmount(v); }

// Gives a / b as a percentage with two decimals: 1 and 3 give 33.33. A denominator that is zero,
// negative or NaN gives 0, so callers need no check of their own. The last line removes the
// negative zero that a tiny negative quotient rounds to.
double Persen(double a, double b) {
  if (!(b > 0)) return 0;
  const double r = std::round(a / b * 10000) / 100;
  return r == 0 ? 0.0 : r;
}

// Numbers outside 1 to 5 are treated as 5, which also keeps the array index in range.
std::string PredikatOf(int rating) {
  static const char* kNames[] = {"Sangat Baik", "Baik", "Cukup Baik", "Kurang Baik", "Tidak Baik"};
  if (rating < 1 || rating > 5) rating = 5;
  return kNames[rating - 1];
}

std::string StatusOf(int rating) { return "Peringkat " + std::to_string(rating) + " (" + PredikatOf(rating) + ")"; }

// Maps a ratio in percent to a rating from 1, the best, to 5. The name must be the field key used
// by the calculation; an unknown name falls through to 5. Limits are inclusive except where a
// comparison below is strict, and the ratio arrives rounded to two decimals, so 13.996 has become
// 14.00 and rates 1 for rasioKpmm.
int RateRasio(std::string_view ratio, double v) {
  // b1 to b4 are the limits for ratings 1 to 4; a value that meets none of them rates 5. They must
  // run from strict to loose, since the first match wins. rasioKpmm at 13 misses 14, meets 12 and
  // rates 2; rasioKap at 9 is above 8, within 10.35 and also rates 2.
  struct Band {
    const char* name;
    bool higher_is_better;
    double b1, b2, b3, b4;
  };
  static constexpr Band kBands[] = {
      {"rasioKpmm", true, 14, 12, 9, 6},       {"rasioModalInti", true, 10, 8, 6, 4},
      {"rasioKap", false, 8, 10.35, 12.5, 15}, {"rasioNplGross", false, 2, 5, 8, 12},
      {"rasioNplNet", false, 2, 5, 7, 10},     {"rasioPpka", true, 100, 90, 80, 70},
      {"bopo", false, 85, 93.52, 96, 100},     {"cashRatio", true, 10, 4.05, 3, 2},
  };
  // Kept out of the table because its limit for rating 4 is strict: a return of exactly 0 rates 5,
  // and 0.01 rates 4.
  if (ratio == "roa") {
    if (v >= 1.5) return 1;
    if (v >= 1.215) return 2;
    if (v >= 0.5) return 3;
    if (v > 0) return 4;
    return 5;
  }
  // The best range lies in the middle, with worse ratings on both sides, which a one-sided row
  // cannot express. 85 rates 1, while 75 and 97 both rate 2.
  if (ratio == "ldr") {
    if (v >= 80 && v <= 94.75) return 1;
    if ((v >= 70 && v < 80) || (v > 94.75 && v <= 100)) return 2;
    if ((v >= 60 && v < 70) || (v > 100 && v <= 110)) return 3;
    if ((v >= 50 && v < 60) || (v > 110 && v <= 120)) return 4;
    return 5;
  }
  for (const Band& b : kBands) {
    if (ratio != b.name) continue;
    const double bounds[] = {b.b1, b.b2, b.b3, b.b4};
    for (int i = 0; i < 4; ++i)
      if (b.higher_is_better ? v >= bounds[i] : v <= bounds[i]) return i + 1;
    return 5;
  }
  return 5;
}

namespace {

// Fixed texts for one recap line; value, rating and status are added by the calculation.
struct RekapDef {
  const char* kode;
  const char* nama;
  const char* kategori;
  const char* ambang;
  const char* deskripsi;
};

// Entries are paired by position with the rated list in CalculateRasioWorkpaper, so both must keep
// the same order and length. The limits in the ambang texts repeat numbers coded in RateRasio and
// have to be changed together with them.
constexpr RekapDef kRekap[] = {
    {"KPMM", "Kewajiban Penyediaan Modal Minimum (CAR)", "Permodalan", "≥ 12.00% (P2: 12-14%, P1: ≥ 14%)",
     "Rasio kecukupan modal terhadap ATMR"},
    {"MODAL_INTI_ATMR", "Modal Inti thd ATMR", "Permodalan", "≥ 8.00% (P2: 8-10%, P1: ≥ 10%)",
     "Ketahanan modal inti Tier 1 terhadap eksposur risiko"},
    {"KAP", "Kualitas Aset Produktif (KAP)", "Kualitas Aset", "≤ 10.35% (P2: 8.01-10.35%, P1: ≤ 8%)",
     "Persentase aset produktif bermasalah (APB) terhadap total aset produktif"},
    {"NPL_GROSS", "NPL Gross", "Kualitas Aset", "≤ 5.00% (P2: 2.01-5%, P1: ≤ 2%)",
     "Kredit bermasalah (Kol 3, 4, 5) terhadap total baki debet kredit"},
    {"NPL_NET", "NPL Net", "Kualitas Aset", "≤ 5.00% (P2: 2.01-5%, P1: ≤ 2%)",
     "Kredit bermasalah setelah dikurangi agunan / CKPN"},
    {"PPKA", "PPKA (Penyisihan Penghapusan Kualitas Aset)", "Kualitas Aset", "≥ 100.00% (P1: ≥ 100%, P2: 90-100%)",
     "PPAP yang telah dibentuk dibanding PPAP yang wajib dibentuk"},
    {"ROA", "Return on Assets (ROA)", "Rentabilitas", "≥ 1.215% (P2: 1.215-1.5%, P1: ≥ 1.5%)",
     "Laba sebelum pajak (disetahunkan) terhadap rata-rata total aset"},
    {"BOPO", "BOPO", "Rentabilitas", "≤ 93.52% (P2: 85.01-93.52%, P1: ≤ 85%)",
     "Efisiensi beban operasional terhadap pendapatan operasional"},
    {"CASH_RATIO", "Cash Ratio (CR)", "Likuiditas", "≥ 4.05% (P2: 4.05-10%, P1: ≥ 10%)",
     "Kemampuan alat likuid kas/bank menutupi kewajiban segera"},
    {"LDR", "Loan to Deposit Ratio (LDR)", "Likuiditas", "80.00% - 94.75% (P1: 80-94.75%)",
     "Penyaluran kredit dibandingkan penghimpunan dana pihak ketiga (DPK)"},
};

// The months elapsed in the period's year: characters 5–6 after removing "-", else 12.
int MonthsElapsed(const std::string& periode) {
  // The result is always 1 to 12, so the caller can divide by it. The fallback of 12 gives an
  // annualising factor of 1, which leaves the amounts as they are.
  std::string p;
  for (char c : periode)
    if (c != '-') p += c;
  if (p.size() < 6) return 12;
  const std::string mm = p.substr(4, 2);
  if (!AllDigits(mm)) return 12;
  const int m = std::stoi(mm);
  return m >= 1 && m <= 12 ? m : 12;
}

// Brings a short row list up to the standard table of 36 rows. Amounts are carried over by code,
// while names, weights and header flags come from the defaults. Rows with a code outside the table
// are dropped, and of two rows with the same code the later one counts.
void RebuildRows(TksRasioWorkpaper& w) {
  std::vector<AtmrRow> defaults = GetDefaultAtmrRows();
  // A list that is already long enough is kept as it is, including its own names, weights and
  // order.
  if (w.atmr_rows.size() >= defaults.size()) return;
  // The pointers refer to elements of w.atmr_rows, so that vector must not change until the
  // amounts have been copied; it is replaced only after the loop.
  std::map<std::string, const AtmrRow*> by_code;
  for (const AtmrRow& r : w.atmr_rows) by_code[r.kode] = &r;
  for (AtmrRow& d : defaults) {
    const auto it = by_code.find(d.kode);
    if (it == by_code.end()) continue;
    d.nominal = it->second->nominal;
    d.ckpn = it->second->ckpn;
    d.jumlah = it->second->jumlah;
    d.atmr = it->second->atmr;
  }
  w.atmr_rows = std::move(defaults);
}

}  // namespace

// Recomputes the derived fields in place from the entered amounts and overwrites earlier results.
// Later steps read what earlier ones have stored: gross ATMR sets the allowance cap, the cap sets
// net ATMR, and net ATMR is the divisor of both capital ratios.
void CalculateRasioWorkpaper(TksRasioWorkpaper& w) {
  // 1–2. ATMR rows and totals (header rows are neither weighted nor summed).
  RebuildRows(w);
  double t_nominal = 0, t_ckpn = 0, t_jumlah = 0, t_atmr = 0;
  for (AtmrRow& r : w.atmr_rows) {
    if (r.is_header) continue;
    // An allowance larger than the nominal amount gives 0, not a negative exposure. With nominal
    // 1,000, ckpn 100 and weight 20, jumlah is 900 and atmr is 180.
    r.jumlah = std::max(0.0, r.nominal - r.ckpn);
    r.atmr = RoundAmount(r.bobot / 100 * r.jumlah);
    t_nominal += r.nominal;
    t_ckpn += r.ckpn;
    t_jumlah += r.jumlah;
    t_atmr += r.atmr;
  }
  // The tabs are held by reference here and below, so each Set writes into w and a later N reads
  // the new value.
  WorkpaperTab& a = w.atmr;
  WorkpaperTab& k = w.kpmm;
  a.Set("totalNominal", t_nominal);
  a.Set("totalCkpn", t_ckpn);
  a.Set("totalJumlah", t_jumlah);
  a.Set("totalAtmrGross", t_atmr);

  // 3. Net ATMR starts from the gross total: the deduction found on entry is a result of the
  // previous run, and feeding it back would move KPMM on every recalculation.
  a.Set("rasioAtmr", Persen(t_atmr, t_jumlah));

  // 4. Core capital.
  k.Set("labaDiperhitungkan", RoundAmount(k.N("labaTahunBerjalan")));
  // Items lose value with age: 1,000 in aydaTanah1sd3Thn deducts 150, in aydaTanah3sd5Thn 500, and
  // in aydaTanahLebih5Thn the full 1,000. Losses are entered as positive amounts, since the whole
  // sum is subtracted from core capital below.
  const double deductions = k.N("rugiTahunLalu") + k.N("rugiTahunBerjalan") + k.N("pajakTangguhan") +
                            k.N("goodwill") + k.N("biayaPraOperasi") + k.N("asetTakBerwujud") +
                            0.15 * k.N("aydaTanah1sd3Thn") + 0.5 * k.N("aydaTanah3sd5Thn") +
                            k.N("aydaTanahLebih5Thn") + 0.5 * k.N("aydaNonTanah1sd2Thn") +
                            k.N("aydaNonTanahLebih2Thn") + 0.15 * k.N("propertiTb1sd3Thn") +
                            0.5 * k.N("propertiTb3sd5Thn") + k.N("propertiTbLebih5Thn") +
                            k.N("selisihKurangCkpnModalInti");
  // Two fields hold the same revaluation amount. The asset surplus wins unless it is 0, and the
  // result goes back into both: 0 and 500 become 500 and 500, while 300 and 500 become 300 and
  // 300. It is added to capital once, through the local variable.
  double surplus = k.N("surplusRevaluasiAsetTetap");
  if (surplus == 0 && k.N("cadanganRevaluasi") > 0) surplus = k.N("cadanganRevaluasi");
  k.Set("surplusRevaluasiAsetTetap", surplus);
  k.Set("cadanganRevaluasi", surplus);
  // Deductions can bring main core capital down to 0 but not below. Additional core capital is
  // added after this floor, so a large deduction does not eat into it.
  const double utama = std::max(
      0.0, surplus + k.N("modalDisetor") + k.N("agioDisagio") + k.N("danaSetoranModal") + k.N("modalSumbangan") +
               k.N("tambahanModalDisetor") + k.N("cadanganUmum") + k.N("cadanganTujuan") + k.N("labaTahunLalu") +
               k.N("labaDiperhitungkan") - deductions);
  k.Set("modalIntiUtama", utama);
  const double tambahan =
      k.N("instrumenModalIntiTambahan") + k.N("agioModalIntiTambahan") + k.N("dsmModalIntiTambahan");
  k.Set("modalIntiTambahan", tambahan);
  // Besides feeding its own ratio, this sum sets limits in the next steps: half of it caps the
  // subordinated loans that count, and a positive sum caps supplementary capital as a whole.
  const double modal_inti = utama + tambahan;
  k.Set("modalInti", modal_inti);

  // 5. Supplementary capital; the general allowance above its cap is deducted from ATMR.
  k.Set("pinjamanSubordinasiDiperhitungkan", std::min(k.N("pinjamanSubordinasi"), 0.5 * modal_inti));
  // The cap is 1.25% of gross ATMR, taken before the deduction that depends on it. With gross ATMR
  // of 100,000 the cap is 1,250; an allowance of 1,500 then counts as 1,250 of capital, and the
  // other 250 lowers ATMR to 99,750.
  const double maks = RoundAmount(0.0125 * t_atmr);
  k.Set("maksPpapUmum", maks);
  const double ppap_umum = k.N("ppapUmum");
  k.Set("ppapDiperhitungkan", std::min(ppap_umum, maks));
  const double faktor = ppap_umum > maks ? ppap_umum - maks : 0.0;
  a.Set("faktorPengurangAtmr", faktor);
  // The net figure is stored in both tabs, so the ATMR sheet and the capital sheet show the same
  // divisor.
  const double total_atmr = std::max(0.0, t_atmr - faktor);
  a.Set("totalAtmr", total_atmr);
  k.Set("totalAtmr", total_atmr);

  // 6. Total capital and the capital ratios.
  double pelengkap = std::max(0.0, k.N("modalPinjaman") + k.N("pinjamanSubordinasiDiperhitungkan") +
                                       k.N("agioModalPelengkap") + k.N("dsmModalPelengkap") +
                                       k.N("ppapDiperhitungkan") - k.N("selisihKurangCkpnPelengkap"));
  // Supplementary capital counts only up to positive core capital: with core at 800 and
  // supplementary at 1,000, 800 is counted.
  if (modal_inti > 0) pelengkap = std::min(pelengkap, modal_inti);
  k.Set("modalPelengkap", pelengkap);
  const double sebelum = pelengkap + modal_inti;
  k.Set("jumlahModalSebelumPengurang", sebelum);
  // Taken from the sum of both capital layers, so these deductions lower rasioKpmm but leave
  // rasioModalInti unchanged.
  const double pengurang = k.N("penyertaanModal") + k.N("kekuranganPpap");
  k.Set("totalPengurangModal", pengurang);
  const double total_modal = std::max(0.0, sebelum - pengurang);
  k.Set("totalModal", total_modal);
  k.Set("rasioKpmm", Persen(total_modal, total_atmr));
  k.Set("rasioModalInti", Persen(modal_inti, total_atmr));
  // These two targets are reset on each run, whatever was posted; the other tabs keep the targets
  // they hold.
  k.Set("targetKpmm", 12);
  k.Set("targetModalInti", 8);

  // 7. Asset quality.
  WorkpaperTab& kap = w.kap;
  // The three weakest classes count as impaired. dpk is in the total but not among them: 900
  // lancar, 50 dpk and 50 macet give 50 / 1,000, a ratio of 5.00 and rating 1.
  const double apb = kap.N("kurangLancar") + kap.N("diragukan") + kap.N("macet");
  const double tap = kap.N("lancar") + kap.N("dpk") + apb;
  kap.Set("asetProduktifBermasalah", apb);
  kap.Set("totalAsetProduktif", tap);
  kap.Set("rasioKap", Persen(apb, tap));

  // 8. Non-performing loans.
  WorkpaperTab& n = w.npl;
  const double gross = n.N("kreditKurangLancar") + n.N("kreditDiragukan") + n.N("kreditMacet");
  const double total_kredit = n.N("kreditLancar") + n.N("kreditDpk") + gross;
  n.Set("nplGross", gross);
  n.Set("totalKredit", total_kredit);
  n.Set("rasioNplGross", Persen(gross, total_kredit));
  // Collateral and allowance reduce the bad loans but not the divisor. With 50 bad loans out of
  // 1,000 and cover of 30, the gross ratio is 5.00 and the net ratio 2.00. Cover above the bad
  // loans gives 0.
  const double cover = n.N("agunanDiperhitungkan") + n.N("ckpnNpl");
  const double net = gross > cover ? gross - cover : 0.0;
  n.Set("nplNet", net);
  n.Set("rasioNplNet", Persen(net, total_kredit));

  // 9. Allowances.
  WorkpaperTab& p = w.ppka;
  // Also used in step 13, where the impairment allowance is compared with the same required
  // amount.
  const double wajib = p.N("ppapUmumWajib") + p.N("ppapKhususWajib");
  p.Set("ppapWajibDibentuk", wajib);
  // Negative when less has been set aside than is required.
  p.Set("selisihPpap", p.N("ppapTelahDibentuk") - wajib);
  // With nothing required the ratio is 100, the best rating. Persen would return 0 for the zero
  // divisor, and that would rate 5.
  p.Set("rasioPpka", wajib > 0 ? Persen(p.N("ppapTelahDibentuk"), wajib) : 100.0);

  // 10. Earnings, annualised by the months elapsed.
  WorkpaperTab& r = w.rentabilitas;
  // 12.0 keeps the division in floating point: for May it gives 2.4, where integers would give 2.
  // For a March period the factor is 4, so a profit of 30 is carried as 120.
  const double factor = 12.0 / MonthsElapsed(w.periode);
  r.Set("labaSebelumPajakSetahun", r.N("labaSebelumPajak") * factor);
  r.Set("labaSetelahPajakSetahun", r.N("labaSetelahPajak") * factor);
  r.Set("roa", Persen(r.N("labaSebelumPajakSetahun"), r.N("rataRataTotalAset")));
  r.Set("roe", Persen(r.N("labaSetelahPajakSetahun"), r.N("rataRataModalSendiri")));
  // Not annualised: the factor would appear on both sides of the quotient and cancel out.
  r.Set("bopo", Persen(r.N("biayaOperasional"), r.N("pendapatanOperasional")));
  // Net interest income already present is kept. It is derived from income less expense only when
  // it is 0 and one of the two is positive.
  if (r.N("pendapatanBungaBersih") == 0 && (r.N("pendapatanBunga") > 0 || r.N("bebanBunga") > 0))
    r.Set("pendapatanBungaBersih", r.N("pendapatanBunga") - r.N("bebanBunga"));
  // Without an average of its own, the tab takes the total of productive assets from step 7, which
  // therefore has to run first. The stored value then counts as given on later runs.
  if (r.N("rataRataAsetProduktif") == 0 && tap > 0) r.Set("rataRataAsetProduktif", tap);
  r.Set("nim", Persen(factor * r.N("pendapatanBungaBersih"), r.N("rataRataAsetProduktif")));

  // 11. Cash ratio.
  WorkpaperTab& c = w.cash_ratio;
  // Liquid assets against short-term obligations: 50 against 1,000 gives 5.00, which rates 2.
  const double likuid = c.N("kas") + c.N("giroBankLain") + c.N("tabunganBankLain");
  const double lancar = c.N("tabunganDpk") + c.N("depositoJatuhTempo1Bln") + c.N("kewajibanSegeraLain");
  c.Set("totalAlatLikuid", likuid);
  c.Set("totalKewajibanLancar", lancar);
  c.Set("cashRatio", Persen(likuid, lancar));

  // 12. LDR.
  WorkpaperTab& l = w.ldr;
  // Loans of 850 against funding of 1,000 give 85.00, inside the best range. Without funding the
  // ratio is 0 and rates 5.
  const double dpk = l.N("tabungan") + l.N("deposito") + l.N("pinjamanDiterimaNonBank");
  l.Set("totalDpk", dpk);
  l.Set("ldr", Persen(l.N("totalKreditYangDiberikan"), dpk));

  // 13. Impairment allowances.
  WorkpaperTab& ck = w.ckpn;
  // The credit subtotal is stored as a field of its own and enters the grand total once; its two
  // parts are not added again.
  const double kredit_total = ck.N("ckpnKreditIndividual") + ck.N("ckpnKreditKolektif");
  ck.Set("ckpnKreditTotal", kredit_total);
  const double dibentuk = ck.N("ckpnKas") + ck.N("ckpnPenempatan") + kredit_total + ck.N("ckpnAsetLainnya");
  ck.Set("totalCkpnDibentuk", dibentuk);
  // Copied from step 9 so that both tabs show the same required amount; the difference below is
  // positive when the impairment allowance exceeds it.
  ck.Set("ppapWajibDibentuk", wajib);
  ck.Set("selisihCkpnPpap", dibentuk - wajib);

  // 14. Ratings.
  struct Rated {
    const char* rekap;
    WorkpaperTab* tab;
    const char* ratio;
    const char* peringkat;
    const char* predikat;
    const char* status;  // nullptr: none of its own
  };
  // An entry without a status shares its tab with another ratio that supplies it, as
  // MODAL_INTI_ATMR does with KPMM. roe and nim are calculated above but are not rated.
  const Rated rated[] = {
      {"KPMM", &k, "rasioKpmm", "peringkatKpmm", "predikatKpmm", "statusKpmm"},
      {"MODAL_INTI_ATMR", &k, "rasioModalInti", "peringkatModalInti", "predikatModalInti", nullptr},
      {"KAP", &kap, "rasioKap", "peringkatKap", "predikatKap", "statusKap"},
      {"NPL_GROSS", &n, "rasioNplGross", "peringkatNplGross", "predikatNplGross", "statusNpl"},
      {"NPL_NET", &n, "rasioNplNet", "peringkatNplNet", "predikatNplNet", nullptr},
      {"PPKA", &p, "rasioPpka", "peringkatPpka", "predikatPpka", "statusPpka"},
      {"ROA", &r, "roa", "peringkatRoa", "predikatRoa", "statusRentabilitas"},
      {"BOPO", &r, "bopo", "peringkatBopo", "predikatBopo", nullptr},
      {"CASH_RATIO", &c, "cashRatio", "peringkatCashRatio", "predikatCashRatio", "statusCashRatio"},
      {"LDR", &l, "ldr", "peringkatLdr", "predikatLdr", "statusLdr"},
  };
  // 15. Recap, replaced as a whole.
  OrderedJson rekap = OrderedJson::array();
  // The index runs through rated and kRekap together, so an entry added to one needs its partner
  // at the same position in the other.
  for (size_t i = 0; i < std::size(rated); ++i) {
    const Rated& x = rated[i];
    const double v = x.tab->N(x.ratio);
    // Rates the stored, rounded value, so the figure shown in the recap and its rating agree at a
    // limit.
    const int rating = RateRasio(x.ratio, v);
    x.tab->SetI(x.peringkat, rating);
    x.tab->SetS(x.predikat, PredikatOf(rating));
    if (x.status) x.tab->SetS(x.status, StatusOf(rating));
    const RekapDef& d = kRekap[i];
    rekap.push_back(OrderedJson{{"kodeRasio", d.kode},
                                {"namaRasio", d.nama},
                                {"kategori", d.kategori},
                                {"nilaiRasio", v},
                                {"ambangBatas", d.ambang},
                                {"satuan", "%"},
                                {"status", StatusOf(rating)},
                                {"peringkatSeojk", rating},
                                {"predikatSeojk", PredikatOf(rating)},
                                {"deskripsi", d.deskripsi}});
  }
  // Entries posted by a client or left from an earlier run are discarded here.
  w.rekap_rasio = std::move(rekap);
  // 16.
  w.updated_at = NowRfc3339();
}

}  // namespace rovalt::tks
