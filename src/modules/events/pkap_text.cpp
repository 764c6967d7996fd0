/*
 * Holds the column tables of the PKAP and EKAP forms and turns a stored report into its two
 * pipe-separated text files. PkapNamesOf derives and checks the name parts once; its result is
 * then passed to PkapPreviews, PkapZipName and PkapDocEntryName, which rely on those checks.
 * PkapPreviews starts both files with an H01 line and adds D01 lines by walking the field lists,
 * whose order is the order in the file. The column tables are built on first use and shared by
 * reference afterwards.
 */
#include "modules/events/pkap.h"


namespace rovalt::events {

namespace {

constexpr auto T = ColKind::Text;
constexpr auto I = ColKind::Int;
constexpr auto D = ColKind::Double;

// The firm and accountant columns that forms 0101 and 0103 of PKAP share, in their order.
std::vector<Column> AuditColumns(bool with_multi) {
  std::vector<Column> c = {
      {"jenis_perikatan",          T, "VARCHAR(8)"},
      {"posisi_audit",             T, "VARCHAR(16)"},
      {"nama_kap",                 T, "VARCHAR(255)"},
      {"nomor_sttd_kap",           T, "VARCHAR(128)"},
      {"tanggal_sttd_kap",         T, "VARCHAR(16)"},
      {"tahun_penugasan_kap",      I, "INT DEFAULT 1"},
      {"nama_ap",                  T, "VARCHAR(255)"},
      {"nomor_registrasi_ap",      T, "VARCHAR(128)"},
      {"nomor_sttd_ap",            T, "VARCHAR(128)"},
      {"tanggal_sttd_ap",          T, "VARCHAR(16)"},
  };
  // The two multi columns exist in form 0101 alone and sit between tanggal_sttd_ap and
  // tahun_penugasan_ap. The list is therefore built in three steps instead of appending them at
  // the end.
  if (with_multi) {
    c.push_back({"nomor_sttd_ap_multi",   T, "VARCHAR(128)"});
    c.push_back({"tanggal_sttd_ap_multi", T, "VARCHAR(16)"});
  }
  for (const Column& x : std::vector<Column>{
           {"tahun_penugasan_ap",       I, "INT DEFAULT 1"},
           {"cara_penunjukan_kap",      T, "VARCHAR(8)"},
           {"tanggal_penunjukan_kap",   T, "VARCHAR(16)"},
           {"cara_penunjukan_ap",       T, "VARCHAR(8)"},
           {"tanggal_penunjukan_ap",    T, "VARCHAR(16)"},
           {"tanggal_perjanjian_kerja", T, "VARCHAR(16)"},
           {"nomor_dokumen_perjanjian", T, "VARCHAR(128)"},
           {"imbalan_jasa_audit",       D, "DOUBLE DEFAULT 0"},
           {"pihak_rekomendasi",        T, "VARCHAR(8)"},
       })
    c.push_back(x);
  return c;
}

// Takes `head` by value, so the shared `tail` stays untouched and the enlarged copy is returned.
// The form's own columns end up in front of the audit columns.
std::vector<Column> Prepend(std::vector<Column> head, const std::vector<Column>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Indexed by [PKAP ? 1 : 0][form 0101 ? 0 : 1], as Preview does. An EKAP report's form 0103 thus
// takes [0][1], the title about the use of the firm's services.
const char* const kTitles[2][2] = {
    {"Form 01.01 - Hasil Evaluasi Komite Audit terhadap KAP/AP",
     "Form 01.03 - Informasi Transaksi Penggunaan Jasa KAP"},
    {"Form 01.01 - Laporan Penunjukan AP dan KAP (Lembaga)",
     "Form 01.03 - Laporan Penunjukan AP dan KAP (Produk)"},
};

// Puts a pipe between fields and none at the end. An empty field keeps its place: {"a", "", "b"}
// becomes "a||b". A pipe inside a value is not escaped here, so free text has to be cleaned before
// it arrives.
std::string Join(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '|';
    out += fields[i];
  }
  return out;
}

// One field of a detail line, by the way the column is written.
enum class W { Stored, Pipe, Date, Int, Amount };

// Pairs a column with its way of writing. The position of a Field in its list is the position of
// the value in the output.
struct Field {
  std::string_view column;
  W how;
};

// Turns one column into its output text. Stored leaves the switch and returns the text unchanged,
// which also gives the function a return value after the switch.
std::string Write(const Row& row, const Field& f) {
  switch (f.how) {
    case W::Pipe: return CleanPipe(Text(row, f.column));
    case W::Date: return CleanDate(Text(row, f.column));
    case W::Int: return std::to_string(Integer(row, f.column));
    case W::Amount: return Amount0(Number(row, f.column));
    case W::Stored: break;
  }
  return Text(row, f.column);
}

// Form 0101 of PKAP: one line per field, code then value.
const std::vector<std::pair<std::string_view, Field>> kPkap0101Lines = {
    {"0100", {"tujuan_penunjukan",        W::Stored}},
    {"0101", {"jenis_perikatan",          W::Stored}},
    {"0102", {"posisi_audit",             W::Date}},
    {"0103", {"nama_kap",                 W::Pipe}},
    {"0104", {"nomor_sttd_kap",           W::Pipe}},
    {"0105", {"tanggal_sttd_kap",         W::Date}},
    {"0106", {"tahun_penugasan_kap",      W::Int}},
    {"0107", {"nama_ap",                  W::Pipe}},
    {"0108", {"nomor_registrasi_ap",      W::Pipe}},
    {"0109", {"nomor_sttd_ap",            W::Pipe}},
    {"0110", {"tanggal_sttd_ap",          W::Date}},
    {"0120", {"nomor_sttd_ap_multi",      W::Pipe}},
    {"0121", {"tanggal_sttd_ap_multi",    W::Date}},
    {"0111", {"tahun_penugasan_ap",       W::Int}},
    {"0112", {"cara_penunjukan_kap",      W::Stored}},
    {"0113", {"tanggal_penunjukan_kap",   W::Date}},
    {"0114", {"cara_penunjukan_ap",       W::Stored}},
    {"0115", {"tanggal_penunjukan_ap",    W::Date}},
    {"0116", {"tanggal_perjanjian_kerja", W::Date}},
    {"0117", {"nomor_dokumen_perjanjian", W::Pipe}},
    {"0118", {"imbalan_jasa_audit",       W::Amount}},
    {"0119", {"pihak_rekomendasi",        W::Stored}},
};

// Detail lines of the row forms: the fixed component code, then the fields.
const std::vector<Field> kPkap0103Fields = {
    {"kode_produk", W::Pipe},          {"nama_produk", W::Pipe},
    {"jenis_perikatan", W::Stored},    {"posisi_audit", W::Date},
    {"nama_kap", W::Pipe},             {"nomor_sttd_kap", W::Pipe},
    {"tanggal_sttd_kap", W::Date},     {"tahun_penugasan_kap", W::Int},
    {"nama_ap", W::Pipe},              {"nomor_registrasi_ap", W::Pipe},
    {"nomor_sttd_ap", W::Pipe},        {"tanggal_sttd_ap", W::Date},
    {"tahun_penugasan_ap", W::Int},    {"cara_penunjukan_kap", W::Stored},
    {"tanggal_penunjukan_kap", W::Date}, {"cara_penunjukan_ap", W::Stored},
    {"tanggal_penunjukan_ap", W::Date}, {"tanggal_perjanjian_kerja", W::Date},
    {"nomor_dokumen_perjanjian", W::Pipe}, {"imbalan_jasa_audit", W::Amount},
    {"pihak_rekomendasi", W::Stored},
};

// The firm's year comes before its name here, while kPkap0103Fields has it after the registration
// date. The two lists can't be merged without moving fields in one of the files.
const std::vector<Field> kEkap0101Fields = {
    {"kode_produk", W::Pipe},          {"nama_produk", W::Pipe},
    {"tahun_penugasan_kap", W::Int},   {"nama_kap", W::Pipe},
    {"nomor_sttd_kap", W::Pipe},       {"tanggal_sttd_kap", W::Date},
    {"nama_ap", W::Pipe},              {"nomor_registrasi_ap", W::Pipe},
    {"nomor_sttd_ap", W::Pipe},        {"tanggal_sttd_ap", W::Date},
    {"tahun_penugasan_ap", W::Int},    {"hasil_opini_audit", W::Stored},
    {"tanggal_ttd_lai", W::Date},      {"pihak_evaluasi_audit", W::Stored},
};

// Contract and payment fields; with "D01" and the component code in front, a line has eight
// fields.
const std::vector<Field> kEkap0103Fields = {
    {"id_sipo_kap", W::Pipe},          {"nomor_kontrak", W::Pipe},
    {"tanggal_kontrak", W::Date},      {"tanggal_pembayaran", W::Date},
    {"triwulan", W::Stored},           {"jumlah_pembayaran_kontrak", W::Amount},
};

// Builds one D01 line of a row form. The component code is the caller's argument; the row's own
// kode_komponen is not read for it.
std::string RowsLine(std::string_view code, const Row& row, const std::vector<Field>& fields) {
  std::vector<std::string> out = {"D01", std::string(code)};
  for (const auto& f : fields) out.push_back(Write(row, f));
  return Join(out);
}

// Wraps finished lines as one preview. For PKAP form 0101, submission R, frequency I, period
// 20241231, bank 123 and business 01 the expected file is "PKAP-0101-R-I-20241231-123-01.txt".
FormPreview Preview(const PkapNames& n, const std::string& form, std::vector<std::string> lines) {
  FormPreview p;
  p.kode_form = form;
  p.nama_form = kTitles[n.pkap ? 1 : 0][form == "0101" ? 0 : 1];
  p.expected_file = n.file_kind + "-" + form + "-" + n.submission + "-" + n.frequency + "-" +
                    n.period + "-" + n.bank + "-" + n.business + ".txt";
  // The count includes the H01 line, so a form without details reports 1.
  p.jumlah_baris = static_cast<int>(lines.size());
  p.file_content = JoinCrLf(lines);
  return p;
}

// Joins ten fields, and empty ones still hold their place. A routine PKAP report with flag 0,
// sector 010201, bank 123 and period 20241231 starts form 0101 with
// "H01|010201|123|20241231|PKAP|0101||0||", followed by the total.
std::string HeaderLine(const PkapNames& n, const std::string& form) {
  return Join({"H01", n.sector, n.bank, n.period, n.file_kind, form, n.correction, n.flag,
               n.issuer, n.total});
}

}  // namespace

// A function-local static is initialized on the first call, once even with several threads, and
// lives until the program ends. Callers may keep the reference, and other static objects can't
// meet it unbuilt.
const std::vector<Column>& PkapHeaderColumns() {
  static const std::vector<Column> c = {
      {"jenis_laporan",       T, "VARCHAR(16) NOT NULL"},
      {"periode",             T, "VARCHAR(16) NOT NULL"},
      {"sektor_ljk",          T, "VARCHAR(16) NOT NULL DEFAULT '010201'"},
      {"sandi_ljk",           T, "VARCHAR(32) NOT NULL"},
      {"jenis_penyampaian",   T, "VARCHAR(8) NOT NULL DEFAULT 'R'"},
      {"nomor_surat_koreksi", T, "VARCHAR(128) DEFAULT ''"},
      {"flag_emiten",         T, "VARCHAR(8) NOT NULL DEFAULT '0'"},
      {"kode_emiten",         T, "VARCHAR(32) DEFAULT ''"},
      {"total_aset",          D, "DOUBLE NOT NULL DEFAULT 0"},
      {"tujuan_penunjukan",   T, "VARCHAR(8) NOT NULL DEFAULT '1'"},
      {"keterangan",          T, "TEXT"},
      {"created_at",          T, "VARCHAR(32) NOT NULL"},
      {"updated_at",          T, "VARCHAR(32) NOT NULL"},
  };
  return c;
}

// The form has its own tujuan_penunjukan beside the header's column of that name. Line code 0100
// is read from the form object, not from the header.
const RowTable& PkapForm0101() {
  static const RowTable t = {"pkap_form_0101", "rovalt_pkap_form_0101", "0101",
                             Prepend({{"tujuan_penunjukan", T, "VARCHAR(8)"}}, AuditColumns(true))};
  return t;
}

// The first member of each entry is the JSON key under which PkapPreviews looks for the rows, so a
// renamed key must change in both places. The default component code of PKAP's 0103 is 0301,
// unlike the form code; the two EKAP tables default to their form code.
const std::vector<RowTable>& PkapRowForms() {
  static const std::vector<RowTable> t = {
      {"pkap_form_0103", "rovalt_pkap_form_0103", "0103",
       Prepend({{"kode_komponen", T, "VARCHAR(16) NOT NULL DEFAULT '0301'"},
                {"kode_produk",   T, "VARCHAR(64)"},
                {"nama_produk",   T, "VARCHAR(255)"}},
               AuditColumns(false))},
      {"ekap_form_0101", "rovalt_pkap_ekap_0101", "0101",
       {{"kode_komponen",        T, "VARCHAR(16) NOT NULL DEFAULT '0101'"},
        {"kode_produk",          T, "VARCHAR(64)"},
        {"nama_produk",          T, "VARCHAR(255)"},
        {"tahun_penugasan_kap",  I, "INT DEFAULT 1"},
        {"nama_kap",             T, "VARCHAR(255)"},
        {"nomor_sttd_kap",       T, "VARCHAR(128)"},
        {"tanggal_sttd_kap",     T, "VARCHAR(16)"},
        {"nama_ap",              T, "VARCHAR(255)"},
        {"nomor_registrasi_ap",  T, "VARCHAR(128)"},
        {"nomor_sttd_ap",        T, "VARCHAR(128)"},
        {"tanggal_sttd_ap",      T, "VARCHAR(16)"},
        {"tahun_penugasan_ap",   I, "INT DEFAULT 1"},
        {"hasil_opini_audit",    T, "VARCHAR(8)"},
        {"tanggal_ttd_lai",      T, "VARCHAR(16)"},
        {"pihak_evaluasi_audit", T, "VARCHAR(8)"}}},
      {"ekap_form_0103", "rovalt_pkap_ekap_0103", "0103",
       {{"kode_komponen",             T, "VARCHAR(16) NOT NULL DEFAULT '0103'"},
        {"id_sipo_kap",               T, "VARCHAR(64)"},
        {"nomor_kontrak",             T, "VARCHAR(128)"},
        {"tanggal_kontrak",           T, "VARCHAR(16)"},
        {"tanggal_pembayaran",        T, "VARCHAR(16)"},
        {"triwulan",                  T, "VARCHAR(8)"},
        {"jumlah_pembayaran_kontrak", D, "DOUBLE DEFAULT 0"}}},
  };
  return t;
}

// Derives the names in dependent steps: kind decides the file kind and frequency, submission
// decides the correction number, sector decides the business code and flag decides the issuer. The
// kind is upper-cased before it is compared, so "pkap" counts as PKAP.
PkapNames PkapNamesOf(const Row& report, const std::string& bank_fallback) {
  PkapNames n;
  n.kind = Upper(Text(report, "jenis_laporan"));
  n.pkap = n.kind == "PKAP";
  n.file_kind = n.pkap ? "PKAP" : "EKAP";
  n.frequency = n.kind == "EKAP" ? "A" : "I";
  n.submission = Upper(Text(report, "jenis_penyampaian"));
  if (n.submission.empty()) n.submission = "R";
  // Dashes are dropped before the cut to eight characters. A converted value "2024-12-31" gives
  // "20241231"; cutting first would leave "2024-12-" and lose the day.
  for (char c : DayFirstToCompact(Trim(Text(report, "periode"))))
    if (c != '-') n.period += c;
  n.period = n.period.substr(0, 8);
  n.bank = Text(report, "sandi_ljk");
  if (n.bank.empty()) n.bank = bank_fallback;
  n.sector = Text(report, "sektor_ljk");
  n.business = n.sector == "010202" || n.sector == "010102" ? "02" : "01";
  // Submission has already been upper-cased and defaulted, so an empty or lower-case "r" also
  // clears the correction number.
  n.correction = n.submission == "R" ? "" : Text(report, "nomor_surat_koreksi");
  n.flag = Text(report, "flag_emiten");
  n.issuer = n.flag == "0" ? "" : Text(report, "kode_emiten");
  n.total = Amount0(Number(report, "total_aset"));
  // The checks run after defaults and fallbacks, so they see the values that really enter the
  // names. A bad one throws before a PkapNames is returned. File kind, frequency and business are
  // picked from fixed literals and need no check; sector, correction, flag, issuer and total
  // appear in header lines but not in names.
  CheckNameComponent("jenis_laporan", n.kind);
  CheckNameComponent("jenis_penyampaian", n.submission);
  CheckNameComponent("periode", n.period);
  CheckNameComponent("sandi_ljk", n.bank);
  return n;
}

// Both files get their H01 line before any details are looked up. A report with no rows still
// yields two files of one line each, and the result has form 0101 in front.
std::vector<FormPreview> PkapPreviews(const Row& report, const PkapNames& n) {
  std::vector<std::string> first = {HeaderLine(n, "0101")};
  std::vector<std::string> second = {HeaderLine(n, "0103")};
  // A missing member or one that isn't an array counts as an empty list, so the loops below need
  // no test. The lambda returns a copy, which the range-for keeps alive while it iterates.
  auto rows = [&](std::string_view key) {
    auto it = report.find(key);
    return it != report.end() && it->is_array() ? *it : Row::array();
  };
  if (n.pkap) {
    auto form = report.find("pkap_form_0101");
    if (form != report.end() && form->is_object()) {
      // Form 0101 is written vertically, one line per entry of kPkap0101Lines. Its 22 entries plus
      // H01 make 23 lines. The list's order rules, not the numeric code: 0120 and 0121 come
      // between 0110 and 0111.
      for (const auto& [code, field] : kPkap0101Lines)
        first.push_back("D01|" + std::string(code) + "|" + Write(*form, field));
    }
    for (const auto& r : rows("pkap_form_0103")) second.push_back(RowsLine("0301", r, kPkap0103Fields));
  } else {
    // Rows are written in the order of the stored array, with no sorting and no merging of equal
    // rows.
    for (const auto& r : rows("ekap_form_0101")) first.push_back(RowsLine("0101", r, kEkap0101Fields));
    for (const auto& r : rows("ekap_form_0103")) second.push_back(RowsLine("0103", r, kEkap0103Fields));
  }
  return {Preview(n, "0101", std::move(first)), Preview(n, "0103", std::move(second))};
}

// Relies on PkapNamesOf having checked kind, bank and period. Example: "EKAP_123_20241231.zip".
std::string PkapZipName(const PkapNames& n) { return n.kind + "_" + n.bank + "_" + n.period + ".zip"; }

std::string PkapDocEntryName(const PkapNames& n, const std::string& kode_form,
                             const std::string& file_ext) {
  // The form code and extension belong to a single document, so PkapNamesOf couldn't check them
  // and they are checked here.
  CheckNameComponent("kode_form", kode_form);
  // The leading dot is removed for the check but kept in the name: ".pdf" is checked as "pdf" and
  // appended as ".pdf". A lone "." is checked as it stands.
  CheckNameComponent("file_ext", file_ext.size() > 1 && file_ext[0] == '.' ? file_ext.substr(1) : file_ext);
  // An EKAP document of form 0101 with submission R, period 20241231, bank 123 and business 01
  // becomes "EKAP-0101-R-A-20241231-123-01.pdf".
  return n.kind + "-" + kode_form + "-" + n.submission + "-" + n.frequency + "-" + n.period + "-" +
         n.bank + "-" + n.business + file_ext;
}

}  // namespace rovalt::events
