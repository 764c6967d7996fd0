/*
 * Holds the LSF tables as data and writes the text files from a report row. LsfForms describes
 * what is stored, while FileForms picks the columns that reach a file and how each is written; the
 * two are tied only by member keys, form codes and column names. LsfNamesOf derives and checks the
 * shared name parts once, and LsfPreviews, LsfZipName and LsfDocEntryName take its result. The
 * static lists are built on first use and not changed afterwards.
 */
#include "modules/events/lsf.h"
#include "pkg/utils/cat.h"


namespace rovalt::events {

namespace {

constexpr auto T = ColKind::Text;
constexpr auto I = ColKind::Int;
constexpr auto D = ColKind::Double;

// How a field of a data line is written.
enum class W { Pipe, Date, Whole, Two, Count };

// One value of a D01 line: the stored column it comes from and the way it is formatted.
struct Field {
  std::string_view column;
  W how;
};

// key is the report member holding the form's rows and must equal the key in LsfForms.
// due_for_lsfq marks a form that gets a file in an LSFQ report even with no rows.
struct FileForm {
  std::string_view form;
  std::string_view key;
  std::string_view title;
  bool due_for_lsfq;
  std::vector<Field> fields;
};

// The forms that produce a file, in file order.
const std::vector<FileForm>& FileForms() {
  // The order here is the order of the files, and each field list is the order of values in a
  // line. Stored columns may be left out: R01 keeps nama_komponen in its table but does not write
  // it. R02 to R05 have no entry, which is why they produce no file.
  static const std::vector<FileForm> f = {
      {"T1", "items_t1", "Form T1 - Penyaluran Kredit Berdasarkan Taksonomi Hijau (TKBI)", true,
       {{"nomor_rekening", W::Pipe}, {"nama_debitur", W::Pipe}, {"id_debitur", W::Pipe},
        {"npwp", W::Pipe}, {"jenis_kredit", W::Pipe}, {"tanggal_mulai", W::Date},
        {"tanggal_jatuh_tempo", W::Date}, {"kategori_usaha", W::Pipe},
        {"kategori_portofolio", W::Pipe}, {"sifat_kredit", W::Pipe},
        {"jenis_penggunaan", W::Pipe}, {"taksonomi", W::Pipe}, {"klasifikasi", W::Pipe},
        {"sektor_ekonomi", W::Pipe}, {"kabupaten_kota", W::Pipe}, {"plafon", W::Whole},
        {"baki_debet", W::Whole}, {"suku_bunga", W::Two}, {"kualitas_data_emisi", W::Pipe},
        {"jumlah_emisi_dihasilkan", W::Two}}},
      {"T2", "items_t2", "Form T2 - Laporan Tematik Berdasarkan Sektor Potensial", true,
       {{"sektor_usaha_potensial", W::Pipe}, {"jenis_penggunaan", W::Pipe},
        {"rata_suku_bunga_setahun", W::Two}, {"suku_bunga_tertinggi", W::Two},
        {"suku_bunga_terendah", W::Two}, {"plafon", W::Whole}, {"baki_debet", W::Whole},
        {"jumlah_npl", W::Whole}}},
      {"U01", "items_u01", "Form U01 - Data Surat Berharga Berkelanjutan", false,
       {{"kode_komponen", W::Pipe}, {"nama_surat_berharga", W::Pipe}, {"status", W::Pipe},
        {"sifat", W::Pipe}, {"jenis_efek", W::Pipe}, {"rincian", W::Pipe},
        {"tanggal_efektif", W::Date}, {"nominal", W::Whole}}},
      {"R01", "items_r01", "Form R01 - Pencapaian RAKB", false,
       {{"kode_komponen", W::Pipe}, {"posisi_tahun1", W::Whole}, {"realisasi_thn2", W::Whole},
        {"target_thn2", W::Whole}, {"target_thn3", W::Whole}}},
      {"L01", "items_l01", "Form L01 - Ikhtisar Kinerja Keberlanjutan", false,
       {{"kode_komponen", W::Pipe}, {"target_thn1", W::Whole}, {"realisasi_thn1", W::Whole},
        {"realisasi_thn2", W::Whole}, {"realisasi_thn3", W::Whole}}},
      {"L02", "items_l02", "Form L02 - Tata Kelola Keberlanjutan", false,
       {{"kode_komponen", W::Pipe}, {"penjelasan", W::Pipe}}},
      {"L03", "items_l03", "Form L03 - Pengembangan Kapasitas Keberlanjutan", false,
       {{"kode_komponen", W::Pipe}, {"jumlah_thn1", W::Count}, {"jumlah_thn2", W::Count},
        {"jumlah_thn3", W::Count}}},
  };
  return f;
}

// Formats one stored value by its mode. Whole and Two both read a number and differ in the
// formatter, so a rate such as suku_bunga uses Two and an amount such as plafon uses Whole.
std::string Write(const Row& row, const Field& f) {
  switch (f.how) {
    case W::Pipe: return CleanPipe(Text(row, f.column));
    case W::Date: return CleanDate(Text(row, f.column));
    case W::Whole: return Amount0(Number(row, f.column));
    case W::Two: return Amount2(Number(row, f.column));
    // Count leaves the switch for the integer conversion below. A new mode without its own case
    // would end up there too and be written as an integer.
    case W::Count: break;
  }
  return std::to_string(Integer(row, f.column));
}

// An empty part keeps its separators, so the positions in a name do not shift: A, an empty part
// and B give A--B.
std::string Dashed(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '-';
    out += parts[i];
  }
  return out;
}

}  // namespace

// The defaults for sector, business type and submission kind repeat those PrepareLsf fills in, so
// a change to one belongs in both places.
const std::vector<Column>& LsfHeaderColumns() {
  static const std::vector<Column> c = {
      {"kode_laporan",      T, "VARCHAR(16) NOT NULL"},
      {"periode_data",      T, "VARCHAR(16) NOT NULL"},
      {"period_code",       T, "VARCHAR(4) NOT NULL"},
      {"sandi_ljk",         T, "VARCHAR(32) NOT NULL"},
      {"kode_sektor",       T, "VARCHAR(16) NOT NULL DEFAULT '010201'"},
      {"kode_jenis_usaha",  T, "VARCHAR(8) NOT NULL DEFAULT '01'"},
      {"jenis_penyampaian", T, "VARCHAR(8) NOT NULL DEFAULT 'R'"},
      {"nomor_surat",       T, "VARCHAR(128) DEFAULT ''"},
      {"keterangan",        T, "TEXT"},
      {"created_at",        T, "VARCHAR(32) NOT NULL"},
      {"updated_at",        T, "VARCHAR(32) NOT NULL"},
  };
  return c;
}

// Each entry gives the report member, the table, the form code and the columns. The order differs
// from the file order in FileForms, so entries are to be matched by key or code, not by index. The
// length of this list also sizes form_errors in the LSF part.
const std::vector<RowTable>& LsfForms() {
  static const std::vector<RowTable> t = {
      {"items_r01", "rovalt_lsf_items_r01", "R01",
       {{"kode_komponen",  T, "VARCHAR(32) NOT NULL"},
        {"nama_komponen",  T, "VARCHAR(255)"},
        {"posisi_tahun1",  D, "DOUBLE DEFAULT 0"},
        {"realisasi_thn2", D, "DOUBLE DEFAULT 0"},
        {"target_thn2",    D, "DOUBLE DEFAULT 0"},
        {"target_thn3",    D, "DOUBLE DEFAULT 0"}}},
      {"items_r02", "rovalt_lsf_items_r02", "R02",
       {{"kode_komponen", T, "VARCHAR(32) NOT NULL"},
        {"nama_komponen", T, "VARCHAR(255)"},
        {"isian_rakb",    T, "TEXT"}}},
      {"items_r03", "rovalt_lsf_items_r03", "R03",
       {{"kode_komponen",           T, "VARCHAR(32) NOT NULL"},
        {"periode",                 T, "VARCHAR(16)"},
        {"jenis_produk",            T, "VARCHAR(255)"},
        {"target_produk",           T, "VARCHAR(255)"},
        {"indikator_produk",        T, "VARCHAR(255)"},
        {"jenis_kapasitas",         T, "VARCHAR(255)"},
        {"target_kapasitas",        T, "VARCHAR(255)"},
        {"indikator_kapasitas",     T, "VARCHAR(255)"},
        {"jenis_organisasi_tata",   T, "VARCHAR(255)"},
        {"target_organisasi_tata",  T, "VARCHAR(255)"},
        {"indikator_organisasi",    T, "VARCHAR(255)"},
        {"nama_kegiatan_lain",      T, "VARCHAR(255)"},
        {"target_kegiatan_lain",    T, "VARCHAR(255)"},
        {"indikator_kegiatan_lain", T, "VARCHAR(255)"}}},
      {"items_r04", "rovalt_lsf_items_r04", "R04",
       {{"kode_komponen", T, "VARCHAR(32) NOT NULL"},
        {"nama_komponen", T, "VARCHAR(255)"},
        {"isian_rakb",    T, "TEXT"}}},
      {"items_r05", "rovalt_lsf_items_r05", "R05",
       {{"kode_komponen",   T, "VARCHAR(32) NOT NULL"},
        {"aspek",           T, "VARCHAR(255)"},
        {"penanggung_jwb",  T, "VARCHAR(255)"},
        {"waktu_realisasi", T, "VARCHAR(64)"},
        {"tindak_lanjut",   T, "TEXT"},
        {"mitigasi_risiko", T, "TEXT"}}},
      {"items_l01", "rovalt_lsf_items_l01", "L01",
       {{"kode_komponen",  T, "VARCHAR(32) NOT NULL"},
        {"nama_komponen",  T, "VARCHAR(255)"},
        {"target_thn1",    D, "DOUBLE DEFAULT 0"},
        {"realisasi_thn1", D, "DOUBLE DEFAULT 0"},
        {"realisasi_thn2", D, "DOUBLE DEFAULT 0"},
        {"realisasi_thn3", D, "DOUBLE DEFAULT 0"}}},
      {"items_l02", "rovalt_lsf_items_l02", "L02",
       {{"kode_komponen", T, "VARCHAR(32) NOT NULL"},
        {"aspek",         T, "VARCHAR(255)"},
        {"penjelasan",    T, "TEXT"}}},
      {"items_l03", "rovalt_lsf_items_l03", "L03",
       {{"kode_komponen", T, "VARCHAR(32) NOT NULL"},
        {"aspek",         T, "VARCHAR(255)"},
        {"jumlah_thn1",   I, "INT DEFAULT 0"},
        {"jumlah_thn2",   I, "INT DEFAULT 0"},
        {"jumlah_thn3",   I, "INT DEFAULT 0"}}},
      {"items_u01", "rovalt_lsf_items_u01", "U01",
       {{"kode_komponen",       T, "VARCHAR(32) NOT NULL"},
        {"nama_surat_berharga", T, "VARCHAR(255)"},
        {"status",              T, "VARCHAR(16)"},
        {"sifat",               T, "VARCHAR(16)"},
        {"jenis_efek",          T, "VARCHAR(64)"},
        {"rincian",             T, "TEXT"},
        {"tanggal_efektif",     T, "VARCHAR(16)"},
        {"nominal",             D, "DOUBLE DEFAULT 0"}}},
      {"items_t1", "rovalt_lsf_items_t1", "T1",
       {{"nomor_rekening",          T, "VARCHAR(64) NOT NULL"},
        {"nama_debitur",            T, "VARCHAR(255)"},
        {"id_debitur",              T, "VARCHAR(64)"},
        {"npwp",                    T, "VARCHAR(64)"},
        {"jenis_kredit",            T, "VARCHAR(64)"},
        {"tanggal_mulai",           T, "VARCHAR(16)"},
        {"tanggal_jatuh_tempo",     T, "VARCHAR(16)"},
        {"kategori_usaha",          T, "VARCHAR(64)"},
        {"kategori_portofolio",     T, "VARCHAR(64)"},
        {"sifat_kredit",            T, "VARCHAR(64)"},
        {"jenis_penggunaan",        T, "VARCHAR(64)"},
        {"taksonomi",               T, "VARCHAR(64)"},
        {"klasifikasi",             T, "VARCHAR(64)"},
        {"sektor_ekonomi",          T, "VARCHAR(64)"},
        {"kabupaten_kota",          T, "VARCHAR(64)"},
        {"plafon",                  D, "DOUBLE DEFAULT 0"},
        {"baki_debet",              D, "DOUBLE DEFAULT 0"},
        {"suku_bunga",              D, "DOUBLE DEFAULT 0"},
        {"kualitas_data_emisi",     T, "VARCHAR(64)"},
        {"jumlah_emisi_dihasilkan", D, "DOUBLE DEFAULT 0"}}},
      {"items_t2", "rovalt_lsf_items_t2", "T2",
       {{"sektor_usaha_potensial",  T, "VARCHAR(32) NOT NULL"},
        {"jenis_penggunaan",        T, "VARCHAR(64)"},
        {"rata_suku_bunga_setahun", D, "DOUBLE DEFAULT 0"},
        {"suku_bunga_tertinggi",    D, "DOUBLE DEFAULT 0"},
        {"suku_bunga_terendah",     D, "DOUBLE DEFAULT 0"},
        {"plafon",                  D, "DOUBLE DEFAULT 0"},
        {"baki_debet",              D, "DOUBLE DEFAULT 0"},
        {"jumlah_npl",              D, "DOUBLE DEFAULT 0"}}},
  };
  return t;
}

std::string FormatLsfDashDate(std::string_view s) {
  const std::string t = CleanDate(s);
  // Only the length is tested, not whether the characters are digits. 2024/03/31 is stripped to
  // 20240331 and becomes 2024-03-31, while 2024-03 gives 202403, which has six characters and is
  // returned without dashes.
  if (t.size() == 8) return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
  return t;
}

// Works in three steps: read and normalize, fill blanks, then check. The checks come last so that
// they see the values that really go into the names, fallbacks included. A failed check throws, so
// a returned LsfNames has passed them all.
LsfNames LsfNamesOf(const Row& report, const std::string& bank_fallback) {
  LsfNames n;
  n.kode = Upper(Text(report, "kode_laporan"));
  // RAKB and LAKB gain an A in file names and in the H01 line, and another code is used unchanged.
  // n.kode keeps the plain code, which LsfPreviews compares with LSFQ.
  n.file_code = n.kode == "RAKB" ? "RAKBA" : n.kode == "LAKB" ? "LAKBA" : n.kode;
  n.period_code = Text(report, "period_code");
  // Slashes go too: a period entered with them would otherwise split the portal's name.
  n.digits = CleanDate(Text(report, "periode_data")).substr(0, 8);
  n.header_date = FormatLsfDashDate(Text(report, "periode_data"));
  n.submission = Upper(Text(report, "jenis_penyampaian"));
  // Must come before the flag and the letter are derived: a blank kind would otherwise differ from
  // R and be flagged 1.
  if (n.submission.empty()) n.submission = 'R';
  n.bank = Text(report, "sandi_ljk");
  if (n.bank.empty()) n.bank = bank_fallback;
  n.sector = Text(report, "kode_sektor");
  n.business = Text(report, "kode_jenis_usaha");
  n.flag = n.submission == "R" ? '0' : '1';
  // A routine report drops a stored letter number, so flag 0 goes with an empty last field in H01.
  n.letter = n.submission == "R" ? "" : Trim(Text(report, "nomor_surat"));
  // Covers the parts that LsfPreviews, LsfZipName and LsfDocEntryName join into names. The sector
  // and the letter appear only in the H01 line.
  CheckNameComponent("kode_laporan", n.file_code);
  CheckNameComponent("period_code", n.period_code);
  CheckNameComponent("periode_data", n.digits);
  CheckNameComponent("jenis_penyampaian", n.submission);
  CheckNameComponent("sandi_ljk", n.bank);
  CheckNameComponent("kode_jenis_usaha", n.business);
  return n;
}

// Goes through FileForms once and adds a preview for each form that is due. The names must come
// from LsfNamesOf for the same report, since the kind decides which empty forms are kept.
std::vector<FormPreview> LsfPreviews(const Row& report, const LsfNames& n) {
  std::vector<FormPreview> out;
  const bool lsfq = n.kode == "LSFQ";
  for (const auto& f : FileForms()) {
    auto it = report.find(f.key);
    // A missing member, a null and an empty array all count as no rows; the array test comes
    // before the emptiness test so that other types are not taken for rows.
    const bool has_rows = it != report.end() && it->is_array() && !it->empty();
    // An LSFQ report without T1 rows still gets a T1 file holding just the H01 line, while an
    // empty U01 is skipped.
    if (!has_rows && !(lsfq && f.due_for_lsfq)) continue;
    const std::string form(f.form);
    // For a routine LSFQ of bank 123 this gives H01|010201|123|2024-06-30|LSFQ|T1|0| with the
    // empty letter after the last bar.
    std::vector<std::string> lines = {"H01|" + n.sector + "|" + n.bank + "|" + n.header_date + "|" +
                                      n.file_code + "|" + form + "|" + n.flag + "|" + n.letter};
    if (has_rows) {
      for (const auto& row : *it) {
        std::string line = "D01";
        // The bar goes before each value, so a line does not end in one unless its last value is
        // empty. The insidental file differs: there a bar follows each value.
        for (const auto& field : f.fields) line += utils::Cat({"|", Write(row, field)});
        lines.push_back(std::move(line));
      }
    }
    FormPreview p;
    p.kode_form = form;
    p.nama_form = f.title;
    // The same order of parts as in LsfDocEntryName, for example LSFQ-T1-R-Q-20240630-123-01.txt.
    p.expected_file = Dashed({n.file_code, form, n.submission, n.period_code, n.digits, n.bank,
                              n.business}) + ".txt";
    // The count includes the H01 line: three rows give 4, and an empty form that is still due
    // gives 1.
    p.jumlah_baris = static_cast<int>(lines.size());
    p.file_content = JoinCrLf(lines);
    out.push_back(std::move(p));
  }
  return out;
}

// Makes no check of its own; all three parts were checked in LsfNamesOf.
std::string LsfZipName(const LsfNames& n) { return n.file_code + "_" + n.bank + "_" + n.digits + ".zip"; }

std::string LsfDocEntryName(const LsfNames& n, const std::string& kode_form, const std::string& file_ext) {
  // The form code and the extension come from the caller and not from LsfNames, so they are
  // checked here before they enter the name.
  CheckNameComponent("kode_form", kode_form);
  // The leading dot is taken off for the check only: .pdf is checked as pdf, and the name still
  // ends in .pdf. A lone dot or an extension without a dot is checked as it stands.
  CheckNameComponent("file_ext", file_ext.size() > 1 && file_ext[0] == '.' ? file_ext.substr(1) : file_ext);
  return Dashed({n.file_code, kode_form, n.submission, n.period_code, n.digits, n.bank, n.business}) +
         file_ext;
}

}  // namespace rovalt::events
