/*
 * Stores SAFT reports and writes their text file. A report kind selects one of two line families,
 * 01A or 01B, each described by a field list that drives the table definition, the reading of a
 * request, the JSON answer and the D01 lines. Save sends header and lines through the shared
 * session helpers; Detail and Files both start from Read, which loads header, lines and documents
 * by column position. Because of those positions, a change to a column list has to be carried
 * through to the indexes that use it.
 */
#include "modules/events/saft_store.h"

#include "modules/events/session_tables.h"

namespace rovalt::events {
namespace {

// The kind of a field decides its handling: amounts are read and answered as numbers, dates go
// through CleanDate, texts through CleanVal.
constexpr SaftKind V = SaftKind::kText, T = SaftKind::kDate, A = SaftKind::kAmount;
constexpr const char* kV16 = "VARCHAR(16) DEFAULT ''";
constexpr const char* kMoney = "DOUBLE DEFAULT 0";
constexpr const char* kText = "TEXT";

// The members both families open with.
const std::vector<SaftField> kHead = {
    {"kode_komponen", "VARCHAR(32) NOT NULL", V},  {"kejadian_menurut_pelaku", "VARCHAR(16) NOT NULL", V},
    {"id_kejadian_fraud", "VARCHAR(64) NOT NULL", V}, {"jenis_fraud", "VARCHAR(16) NOT NULL", V},
    {"ket_jenis_fraud", kText, V},                 {"aktivitas_terkait", kV16, V},
    {"deskripsi_fraud", kText, V},                 {"lokasi_fraud", kV16, V},
    {"ket_lokasi_fraud", kText, V},                {"divisi_unit_kerja", "VARCHAR(128) DEFAULT ''", V},
};
// The perpetrator's members both families close with.
const std::vector<SaftField> kTail = {
    {"pelaku_internal_eksternal", kV16, V}, {"nama_pelaku", "VARCHAR(255) DEFAULT ''", V},
    {"jenis_identitas", kV16, V},           {"nomor_identitas", "VARCHAR(64) DEFAULT ''", V},
    {"jenis_kelamin", "VARCHAR(8) DEFAULT ''", V}, {"alamat_identitas", kText, V},
    {"alamat_domisili", kText, V},          {"tempat_lahir", "VARCHAR(128) DEFAULT ''", V},
    {"tanggal_lahir", kV16, T},             {"status_pelaku", kV16, V},
    {"jabatan_saat_terjadi", kV16, V},      {"ket_jabatan_saat_terjadi", kText, V},
    {"jabatan_saat_diketahui", kV16, V},    {"ket_jabatan_saat_diketahui", kText, V},
    {"ket_pelaku", kText, V},               {"pengenaan_sanksi", kText, V},
    {"status_penanganan", kV16, V},
};

// Concatenates the parts in order. That order becomes the column order of the table and the field
// order of the D01 line.
std::vector<SaftField> Join(std::initializer_list<std::vector<SaftField>> parts) {
  std::vector<SaftField> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Empty, unreadable and out-of-range texts give 0 instead of an exception, so one odd cell doesn't
// stop a whole report from being read. std::stod stops at the first character that doesn't fit:
// "12abc" gives 12.
double Number(const std::string& s) {
  try {
    return s.empty() ? 0.0 : std::stod(s);
  } catch (const std::exception&) {
    return 0.0;
  }
}

// Header rows are addressed by their index in this list: 1 is kode_laporan, 4 sandi_pjk, 8
// nomor_surat, 10 and 11 the timestamps. A column inserted in the middle shifts the numbers used
// in HeaderJson and Files and the range of kSavedCols.
constexpr const char* kHeaderCols[] = {"id",          "kode_laporan",     "periode_data",      "period_code",
                                       "sandi_pjk",   "kode_sektor",      "kode_jenis_usaha",  "jenis_penyampaian",
                                       "nomor_surat", "status",           "created_at",        "updated_at"};

const SessionTables kTables{"rovalt_saft_laporan", {"rovalt_saft_items_01a", "rovalt_saft_items_01b"}, "rovalt_saft_docs",
                            "laporan saft"};

// The header's columns a save writes, after `id`.
const std::vector<std::string> kSavedCols(kHeaderCols + 1, kHeaderCols + 9);

// What separates the two line families. The field list is held by reference, so it must live as
// long as the Family.
struct Family {
  const char* table;
  const std::vector<SaftField>& fields;
  const char* json_key;
  const char* id_infix;
  const char* default_component;
};

}  // namespace

// Copies kHead and kTail while statics are initialized. Within one source file that happens from
// top to bottom, so both must stay defined above.
const std::vector<SaftField> kSaft01A = Join(
    {kHead,
     {{"pihak_dirugikan", kV16, V}, {"waktu_awal", kV16, T}, {"waktu_akhir", kV16, T}, {"waktu_diketahui", kV16, T},
      {"kerugian_ljk_riil", kMoney, A}, {"kerugian_ljk_potensial", kMoney, A}, {"kerugian_ljk_recovery", kMoney, A},
      {"kerugian_konsumen_riil", kMoney, A}, {"kerugian_konsumen_potensial", kMoney, A},
      {"kerugian_konsumen_recovery", kMoney, A}, {"kerugian_pihak_lain_riil", kMoney, A},
      {"kerugian_pihak_lain_potensial", kMoney, A}, {"kerugian_pihak_lain_recovery", kMoney, A},
      {"kelemahan_penyebab", kV16, V}, {"ket_kelemahan", kText, V}, {"tindakan_penanganan", kV16, V},
      {"ket_tindakan", kText, V}, {"tindakan_perbaikan", kV16, V}, {"ket_perbaikan", kText, V},
      {"target_waktu", kV16, T}, {"realisasi_waktu", kV16, T}},
     kTail});

// This family has a single loss amount, and its injured party comes after the three dates instead
// of before them.
const std::vector<SaftField> kSaft01B = Join(
    {kHead,
     {{"waktu_awal", kV16, T}, {"waktu_akhir", kV16, T}, {"waktu_diketahui", kV16, T}, {"pihak_dirugikan", kV16, V},
      {"jumlah_kerugian_potensial", kMoney, A}, {"tindak_lanjut_ljk", kText, V}},
     kTail});

namespace {

const Family k01A{"rovalt_saft_items_01a", kSaft01A, "items_01a", "_01a_", "0101000000"};
const Family k01B{"rovalt_saft_items_01b", kSaft01B, "items_01b", "_01b_", "0201000000"};

// Gives the column names in field order. Save and Read both use it, which keeps written and read
// positions equal.
std::vector<std::string> NamesOf(const Family& f) {
  std::vector<std::string> out;
  for (const auto& c : f.fields) out.emplace_back(c.name);
  return out;
}

// Builds the table from the field list, between the key columns and order_num. IF NOT EXISTS
// leaves an existing table as it is, so a field added to the list doesn't reach such a table
// through this statement.
std::string CreateItems(const Family& f) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS `") + f.table +
                    "` (\n  `id` VARCHAR(64) PRIMARY KEY,\n  `laporan_id` VARCHAR(64) NOT NULL";
  for (const auto& c : f.fields) sql += std::string(",\n  `") + c.name + "` " + c.sql;
  return sql + ",\n  `order_num` INT DEFAULT 0)";
}

// Computed during static initialization from kTables and kSavedCols, which therefore have to stay
// above it.
const std::string kHeaderSelect = SessionHeaderSelect(kTables, kSavedCols);

// One stored report as read: header texts, each family's lines (id then members), documents.
struct SaftReport {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> a, b;
  std::vector<std::vector<std::string>> docs;  // id, kode_form, id_kejadian_fraud, nama_file, file_path, file_size, upload_date
};

// Expects the twelve header cells in the order of kHeaderCols. The three null members reserve
// their place in the ordered JSON: Detail later replaces the values without moving the keys, and
// List leaves them null.
json::OrderedJson HeaderJson(const std::vector<std::string>& h) {
  json::OrderedJson o;
  for (size_t i = 0; i < 10; ++i) o[kHeaderCols[i]] = h[i];
  o["items_01a"] = nullptr;
  o["items_01b"] = nullptr;
  o["docs"] = nullptr;
  o["created_at"] = Rfc3339(h[10]);
  // An empty updated_at stays an empty string and is not passed to the time conversion.
  o["updated_at"] = h[11].empty() ? std::string() : Rfc3339(h[11]);
  return o;
}

// An empty family is answered as null, not as an empty array. Cell 0 of a row is the line's id, so
// field i is found at i + 1.
json::OrderedJson ItemsJson(const Family& f, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return nullptr;
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : rows) {
    json::OrderedJson j;
    j["id"] = r[0];
    for (size_t i = 0; i < f.fields.size(); ++i) {
      if (f.fields[i].kind == SaftKind::kAmount)
        j[f.fields[i].name] = Number(r[i + 1]);
      else
        j[f.fields[i].name] = r[i + 1];
    }
    list.push_back(std::move(j));
  }
  return list;
}

// Expects seven cells in the order that Read selects them. Upload builds the same order by hand,
// so both must change together.
json::OrderedJson DocJson(const std::vector<std::string>& d) {
  json::OrderedJson o;
  o["id"] = d[0];
  o["kode_form"] = d[1];
  o["id_kejadian_fraud"] = d[2];
  o["nama_file"] = d[3];
  o["file_path"] = d[4];
  o["file_size"] = static_cast<int64_t>(Number(d[5]));
  o["upload_date"] = d[6];
  return o;
}

// Loads both families whatever the report kind; the callers choose which one they use. A missing
// header throws NotFound before any other table is queried.
SaftReport Read(const db::PoolPtr& main, const std::string& id) {
  const db::ResultSet hs = main->Query(kHeaderSelect + "WHERE `id` = ?", {id});
  if (hs.rows.empty()) throw NotFound("id " + id + " tidak ada");
  SaftReport rep;
  for (size_t i = 0; i < 12; ++i) rep.header.push_back(Cell(hs.rows[0], i));
  rep.a = ReadSessionLines(*main, k01A.table, NamesOf(k01A), id, "id_kejadian_fraud");
  rep.b = ReadSessionLines(*main, k01B.table, NamesOf(k01B), id, "id_kejadian_fraud");
  // The id as second sort key gives documents with the same upload time a fixed order, so repeated
  // downloads list them alike. COALESCE turns a missing incident id into an empty text, which
  // Files treats as absent.
  const db::ResultSet ds = main->Query(
      "SELECT `id`, `kode_form`, COALESCE(`id_kejadian_fraud`, ''), `nama_file`, `file_path`, `file_size`, "
      "DATE_FORMAT(`upload_date`, '%Y-%m-%d %H:%i:%s') FROM `rovalt_saft_docs` WHERE `laporan_id` = ? "
      "ORDER BY `upload_date`, `id`",
      {id});
  for (const auto& r : ds.rows) {
    std::vector<std::string> d;
    for (size_t i = 0; i < 7; ++i) d.push_back(Cell(r, i));
    rep.docs.push_back(std::move(d));
  }
  return rep;
}

}  // namespace

// Strips dashes and slashes and sets dashes again at 4 and 6, so "20241231" becomes "2024-12-31".
// If the stripped text isn't eight characters long, the converted input is returned as it is:
// "2024-12" has six and stays "2024-12". The length is tested, not whether the characters are
// digits.
std::string SaftDashDate(std::string_view s) {
  const std::string t = DayFirstToCompact(Trim(s));
  std::string d;
  for (char c : t)
    if (c != '-' && c != '/') d += c;
  if (d.size() != 8) return t;
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

// SAFTS, like a kind not named here, gets "S".
std::string SaftPeriodCode(const std::string& kind) {
  if (kind == "SAFTA") return "A";
  if (kind == "SAFTI3" || kind == "SAFTI6") return "I";
  return "S";
}

// Save and Files both ask this function, so lines are read back from the table they were written
// to. SAFTI3 and SAFTI6 belong to 01B.
bool SaftIs01A(const std::string& kind) { return kind == "SAFTS" || kind == "SAFTA"; }

void SaftStore::EnsureTables() const {
  EnsureSessionTables(env_, docs_,
                      {CreateSessionHeader(kTables,
                                           {{"kode_laporan", "VARCHAR(16) NOT NULL"},
                                            {"periode_data", "VARCHAR(16) NOT NULL"},
                                            {"period_code", "VARCHAR(4) NOT NULL"},
                                            {"sandi_pjk", "VARCHAR(32) NOT NULL"}},
                                           "jenis_penyampaian"),
                       CreateItems(k01A), CreateItems(k01B),
                       CreateSessionDocs(kTables, {{"kode_form", "VARCHAR(16) NOT NULL"},
                                                   {"id_kejadian_fraud", "VARCHAR(64) DEFAULT ''"}})});
}

json::OrderedJson SaftStore::List() const {
  const db::ResultSet rs =
      env_.Main()->Query(kHeaderSelect + "ORDER BY `periode_data` DESC, `created_at` DESC, `id`");
  // No reports are answered as null, as ItemsJson does for an empty family.
  if (rs.rows.empty()) return nullptr;
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : rs.rows) {
    std::vector<std::string> h;
    for (size_t i = 0; i < 12; ++i) h.push_back(Cell(r, i));
    list.push_back(HeaderJson(h));
  }
  return list;
}

json::OrderedJson SaftStore::Detail(const std::string& id) const {
  const SaftReport rep = Read(env_.Main(), id);
  json::OrderedJson o = HeaderJson(rep.header);
  o["items_01a"] = ItemsJson(k01A, rep.a);
  o["items_01b"] = ItemsJson(k01B, rep.b);
  // Without documents the null set by HeaderJson stays.
  if (!rep.docs.empty()) {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& d : rep.docs) list.push_back(DocJson(d));
    o["docs"] = std::move(list);
  }
  return o;
}

// Validates the kind before choosing the family, then reads lines and header into a SessionSave
// and hands the writing to SaveSession. Nothing is written before the whole request has been read,
// so a bad line leaves the stored report unchanged.
std::string SaftStore::Save(const json::Json& req) const {
  std::string id = Trim(TextMember(req, "id"));
  std::string kind = NormalizeKind(TextMember(req, "kode_laporan"));
  // The default is set before CheckKind, so a request without a kind is accepted as SAFTS.
  if (kind.empty()) kind = "SAFTS";
  kind = CheckKind(kind, {"SAFTS", "SAFTA", "SAFTI3", "SAFTI6"});
  std::string sandi = TextMember(req, "sandi_pjk");
  const SessionHeader h = ReadSessionHeader(req, "jenis_penyampaian");
  const std::string period_code = SaftPeriodCode(kind);
  const Family& fam = SaftIs01A(kind) ? k01A : k01B;

  SessionSave s;
  s.id = id;
  // The list of the chosen family is the one that is read. For a SAFTS report that is items_01a,
  // and an items_01b in the same request is ignored.
  for (const json::Json& it : ArrayMember(req, fam.json_key)) {
    if (!it.is_object()) throw BadBody(std::string(fam.json_key) + " harus berupa daftar objek");
    // A row holds the line's id, then one value per field in list order. It has to match
    // s.members, which NamesOf builds from the same list.
    std::vector<db::Value> row{Trim(TextMember(it, "id"))};
    for (const auto& f : fam.fields) {
      if (f.kind == SaftKind::kAmount) {
        row.emplace_back(NumberMember(it, f.name));
        continue;
      }
      const std::string v = TextMember(it, f.name);
      // An empty component code takes the family's default, 0101000000 for 01A and 0201000000 for
      // 01B. Other fields have no such default.
      if (std::string_view(f.name) == "kode_komponen")
        row.emplace_back(v.empty() ? std::string(fam.default_component) : CleanVal(v));
      else
        row.emplace_back(f.kind == SaftKind::kDate ? CleanDate(v) : CleanVal(v));
    }
    s.lines.push_back(std::move(row));
  }
  if (sandi.empty()) sandi = BankCode();

  s.id_base = kind + "_" + CleanDate(h.periode) + "_" + JakartaClock();
  s.header_cols = kSavedCols;
  // Eight values paired by position with kSavedCols, from kode_laporan to nomor_surat.
  s.header_values = {kind, h.periode, period_code, sandi, h.sektor, h.usaha, h.jenis, h.surat};
  s.list = fam.table;
  s.members = NamesOf(fam);
  s.line_infix = fam.id_infix;
  return SaveSession(*env_.Main(), kTables, s, JakartaStamp());
}

void SaftStore::Delete(const std::string& id) const { DeleteSession(*env_.Main(), kTables, docs_, id); }

// Checks the request, then lets StoreSessionPdf handle the file and run the insert given as a
// callback. The callback receives the id, path, size and time of the stored PDF, and the reply is
// built from those same values without another query.
json::OrderedJson SaftStore::Upload(const json::Json& req) const {
  const std::string laporan = TextMember(req, "laporan_id"), content = TextMember(req, "base64_content");
  std::string form = TextMember(req, "kode_form");
  const std::string fraud = TextMember(req, "id_kejadian_fraud"), name = TextMember(req, "file_name");
  if (laporan.empty() || content.empty()) throw Error("laporan_id dan file content wajib diisi");
  // The default is set before the name check, so an omitted form code passes as 00A.
  if (form.empty()) form = "00A";
  // Both feed the portal's entry names.
  if (form.size() > 16 || !IsNameComponent(form)) throw Error("kode_form tidak valid: " + form);
  // The incident id is optional; Files adds it to an entry name when it isn't empty.
  if (!fraud.empty() && !IsNameComponent(fraud)) throw Error("id_kejadian_fraud tidak valid: " + fraud);
  const StoredPdf pdf = StoreSessionPdf(env_, docs_, laporan, form, content, [&](db::Pool& main, const StoredPdf& p) {
    main.Exec(
        "INSERT INTO `rovalt_saft_docs` (`id`, `laporan_id`, `kode_form`, `id_kejadian_fraud`, `nama_file`, "
        "`file_path`, `file_size`, `upload_date`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {p.id, laporan, form, fraud, name, p.path, p.size, p.now});
  });
  return DocJson({pdf.id, form, fraud, name, pdf.path, std::to_string(pdf.size), pdf.now});
}

void SaftStore::DeleteDoc(const std::string& doc_id) const { DeleteDocument(env_, docs_, "rovalt_saft_docs", doc_id); }

// Reads the report, fills blank header cells with defaults, checks the name parts and then builds
// the names, the text and the document list. The family follows from the kind, so lines stored in
// the other table are not written.
ReportFiles SaftStore::Files(const std::string& id) const {
  SaftReport rep;
  try {
    rep = Read(env_.Main(), id);
  } catch (const std::exception& e) {
    // Any failure of Read, be it a missing report or a database error, gets this prefix, with the
    // cause kept behind it.
    throw Error("laporan tidak ditemukan: " + Cause(e));
  }
  const auto& h = rep.header;
  const std::string kind = h[1].empty() ? "SAFTS" : h[1];
  const bool is_a = SaftIs01A(kind);
  const std::string form = is_a ? "01A" : "01B";
  // The stored code wins; deriving it from the kind is the fallback for a blank cell.
  const std::string code = h[3].empty() ? SaftPeriodCode(kind) : h[3];
  std::string period = CleanDate(h[2]);
  if (period.empty()) period = CleanDate(JakartaToday());
  const std::string dash = SaftDashDate(h[2]);
  const std::string bank = h[4].empty() ? BankCode() : h[4];
  const std::string sector = h[5].empty() ? "010201" : h[5];
  const std::string usaha = h[6].empty() ? "01" : h[6];
  const std::string jenis = h[7].empty() ? "R" : h[7];
  // The letter number counts for submission K alone. Any other submission, or a K without a
  // number, writes "0".
  const std::string surat = jenis == "K" && !h[8].empty() ? h[8] : "0";
  // These six values go into file names, so a bad one throws before a name is built. Sector,
  // dashed date and letter number appear in the H01 line but in no name.
  CheckNameComponent("kode_laporan", kind);
  CheckNameComponent("jenis_penyampaian", jenis);
  CheckNameComponent("period_code", code);
  CheckNameComponent("periode_data", period);
  CheckNameComponent("sandi_pjk", bank);
  CheckNameComponent("kode_jenis_usaha", usaha);

  ReportFiles out;
  // The middle part is shared by the text file and the documents. SAFTS with submission R, period
  // 20241231, bank 123 and business 01 gives "SAFTS-01A-R-S-20241231-123-01.txt".
  const std::string mid = jenis + "-" + code + "-" + period + "-" + bank + "-" + usaha;
  out.txt_name = kind + "-" + form + "-" + mid + ".txt";
  out.zip_name = kind + "_" + bank + "_" + period + ".zip";
  out.txt = "H01|" + sector + "|" + bank + "|" + dash + "|" + kind + "|" + form + "|" + surat + "\r\n";
  const Family& fam = is_a ? k01A : k01B;
  const auto& rows = is_a ? rep.a : rep.b;
  for (const auto& r : rows) {
    out.txt += "D01|";
    // Starts behind the row id in cell 0. Each field is followed by a pipe, the last one included,
    // so a line ends in "|".
    for (size_t i = 0; i < fam.fields.size(); ++i) {
      const SaftKind k = fam.fields[i].kind;
      out.txt += (k == SaftKind::kAmount ? Amount0(Number(r[i + 1]))
                  : k == SaftKind::kDate ? CleanDate(r[i + 1])
                                         : CleanVal(r[i + 1])) +
                 "|";
    }
    out.txt += "\n";
  }
  out.total_items = rows.size();
  out.total_docs = rep.docs.size();
  for (const auto& d : rep.docs) {
    // Form and incident id vary per document and are checked here as read from the database; one
    // bad value makes the whole call throw. With form 00A and incident F1 the example above gives
    // "SAFTS-00A-R-S-20241231-123-01-F1.pdf".
    CheckNameComponent("kode_form", d[1]);
    std::string entry = kind + "-" + d[1] + "-" + mid;
    if (!d[2].empty()) {
      CheckNameComponent("id_kejadian_fraud", d[2]);
      entry += "-" + d[2];
    }
    // The entry name always ends in ".pdf"; the uploaded file name is passed along separately and
    // doesn't shape it.
    out.docs.push_back({entry + ".pdf", d[4], d[3]});
  }
  return out;
}

}  // namespace rovalt::events
