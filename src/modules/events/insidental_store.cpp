/*
 * Keeps insidental reports in a header table, a line table and a document table, and turns rows
 * back into JSON. Requests are cleaned and gathered into a SessionSave, which the shared session
 * helpers write; reads go the other way, from rows through HeaderOf, ReadSessionLines and DocOf
 * into an InsidentalReport. Column arrays are shared by the SQL and the readers, and values are
 * matched to names by position, so the order of the arrays is part of the contract. The store
 * itself keeps only the environment and the document folder.
 */
#include "modules/events/insidental_store.h"

#include "modules/events/session_tables.h"
#include "pkg/logger/logger.h"

namespace rovalt::events {

// The order is used by position elsewhere: a line holds its id at 0 and field f at f + 1, and
// Files gives fields 25 and 26 (the two status members) their own defaults. A new field also needs
// a column in kCreateItems and the count of 27 raised in each loop that uses it.
const ItemField kInsidentalItemFields[27] = {
    {"sandi_laporan", false},       {"tanggal_kejadian", true},    {"nomor_sk_ojk", false},
    {"tanggal_sk_ojk", true},       {"nomor_akta", false},         {"tanggal_akta", true},
    {"nomor_persetujuan", false},   {"tanggal_persetujuan", true}, {"tanggal_efektif", true},
    {"nama_pihak_utama", false},    {"nik_npwp", false},           {"jabatan", false},
    {"jenis_produk", false},        {"nama_produk", false},        {"jenis_kantor", false},
    {"alamat", false},              {"alamat_baru", false},        {"tanggal_selesai", true},
    {"pelanggaran", false},         {"alasan", false},             {"nama_pjti", false},
    {"register", false},            {"langkah_perbaikan", false},  {"target_waktu", true},
    {"realisasi", false},           {"status", false},             {"status_dokumen_pendukung", false},
};

namespace {

// HeaderOf pairs these names with the selected cells by index, and ToJson counts on 0 to 8 being
// id to status, with the timestamps at 9 and 10. kSavedCols is the slice 1 to 7, periode_data to
// nomor_surat, so status and the timestamps are not among the values Save supplies.
constexpr const char* kHeaderCols[] = {"id",       "periode_data",     "tanggal_lapor",   "sandi_ljk",
                                       "kode_sektor", "kode_jenis_usaha", "jenis_pelaporan", "nomor_surat",
                                       "status",   "created_at",       "updated_at"};

const SessionTables kTables{"rovalt_insidental_laporan", {"rovalt_insidental_items"}, "rovalt_insidental_docs", "laporan"};

// The header's columns a save writes, after `id`.
const std::vector<std::string> kSavedCols(kHeaderCols + 1, kHeaderCols + 8);

// Built once, on first use, in the order of kInsidentalItemFields. Save and Get both pass this
// list, which keeps written and read columns aligned.
const std::vector<std::string>& ItemNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& f : kInsidentalItemFields) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

// IF NOT EXISTS leaves an existing table as it is, so a column added here does not reach a
// database that already has the table. The defaults '1' and '2' of the two status columns equal
// what Files writes when the stored value is empty.
constexpr const char* kCreateItems = R"(CREATE TABLE IF NOT EXISTS `rovalt_insidental_items` (
  `id` VARCHAR(64) PRIMARY KEY,
  `laporan_id` VARCHAR(64) NOT NULL,
  `sandi_laporan` VARCHAR(32) NOT NULL,
  `tanggal_kejadian` VARCHAR(16) NOT NULL,
  `nomor_sk_ojk` VARCHAR(128) DEFAULT '',
  `tanggal_sk_ojk` VARCHAR(16) DEFAULT '',
  `nomor_akta` VARCHAR(128) DEFAULT '',
  `tanggal_akta` VARCHAR(16) DEFAULT '',
  `nomor_persetujuan` VARCHAR(128) DEFAULT '',
  `tanggal_persetujuan` VARCHAR(16) DEFAULT '',
  `tanggal_efektif` VARCHAR(16) DEFAULT '',
  `nama_pihak_utama` TEXT,
  `nik_npwp` VARCHAR(64) DEFAULT '',
  `jabatan` VARCHAR(16) DEFAULT '',
  `jenis_produk` VARCHAR(16) DEFAULT '',
  `nama_produk` TEXT,
  `jenis_kantor` VARCHAR(16) DEFAULT '',
  `alamat` TEXT,
  `alamat_baru` TEXT,
  `tanggal_selesai` VARCHAR(16) DEFAULT '',
  `pelanggaran` VARCHAR(16) DEFAULT '',
  `alasan` TEXT,
  `nama_pjti` TEXT,
  `register` VARCHAR(128) DEFAULT '',
  `langkah_perbaikan` TEXT,
  `target_waktu` VARCHAR(16) DEFAULT '',
  `realisasi` TEXT,
  `status` VARCHAR(8) DEFAULT '1',
  `status_dokumen_pendukung` VARCHAR(8) DEFAULT '2',
  `order_num` INT DEFAULT 0))";


// DocOf reads these eight columns by position, so both change together. The text ends in a space
// so that a WHERE clause can be appended directly.
constexpr const char* kDocSelect =
    "SELECT `id`, `sandi_laporan`, `tanggal_kejadian`, `keterangan_doc`, `nama_file`, `file_path`, "
    "`file_size`, DATE_FORMAT(`upload_date`, '%Y-%m-%d %H:%i:%s') FROM `rovalt_insidental_docs` ";

// The 0 in the initializer holds the place of file_size, which is parsed from cell 6 afterwards. A
// cell that is not a number, an empty one included, leaves the size at 0 instead of failing the
// whole read.
InsidentalDoc DocOf(const db::Row& r) {
  InsidentalDoc d{Cell(r, 0), Cell(r, 1), Cell(r, 2), Cell(r, 3), Cell(r, 4), Cell(r, 5), 0, Cell(r, 7)};
  try {
    d.file_size = std::stoll(Cell(r, 6));
  } catch (const std::exception&) {
  }
  return d;
}

}  // namespace

json::OrderedJson InsidentalDoc::ToJson() const {
  json::OrderedJson o;
  o["id"] = id;
  o["sandi_laporan"] = sandi_laporan;
  o["tanggal_kejadian"] = tanggal_kejadian;
  o["keterangan_doc"] = keterangan_doc;
  o["nama_file"] = nama_file;
  o["file_path"] = file_path;
  o["file_size"] = file_size;
  o["upload_date"] = upload_date;
  return o;
}

// A linear scan over the header pairs. An unknown key gives a reference to a static empty string,
// so callers handle it like a blank value; a found value is referenced inside the report and must
// not outlive it.
const std::string& InsidentalReport::Get(std::string_view key) const {
  static const std::string kEmpty;
  for (const auto& [k, v] : header)
    if (k == key) return v;
  return kEmpty;
}

json::OrderedJson InsidentalReport::ToJson(bool with_lists) const {
  json::OrderedJson o;
  // Needs a header filled by HeaderOf: indexes up to 10 are read without a check, so a
  // default-constructed report cannot be converted.
  for (size_t i = 0; i < 9; ++i) o[header[i].first] = header[i].second;
  // Both list members are set to null first and replaced only when lists are wanted and not empty.
  // A report without lines therefore answers null, not an empty array.
  o["items_0100"] = nullptr;
  o["items_0200"] = nullptr;
  if (with_lists && !items.empty()) {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& it : items) {
      json::OrderedJson j;
      j["id"] = it[0];
      for (size_t f = 0; f < 27; ++f) j[kInsidentalItemFields[f].name] = it[f + 1];
      list.push_back(std::move(j));
    }
    o["items_0100"] = std::move(list);
  }
  if (with_lists && !docs.empty()) {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& d : docs) list.push_back(d.ToJson());
    o["items_0200"] = std::move(list);
  }
  o["created_at"] = Rfc3339(header[9].second);
  // An empty updated_at stays an empty string and does not go through the time conversion.
  o["updated_at"] = header[10].second.empty() ? std::string() : Rfc3339(header[10].second);
  return o;
}

void InsidentalStore::EnsureTables() const {
  // The header, line and document statements go in together with the document folder. Columns
  // named here must cover those that kHeaderCols, kDocSelect and SaveDoc use.
  EnsureSessionTables(
      env_, docs_,
      {CreateSessionHeader(kTables,
                           {{"periode_data", "VARCHAR(16) NOT NULL"},
                            {"tanggal_lapor", "VARCHAR(16) NOT NULL"},
                            {"sandi_ljk", "VARCHAR(32) NOT NULL"}},
                           "jenis_pelaporan"),
       kCreateItems,
       CreateSessionDocs(kTables, {{"sandi_laporan", "VARCHAR(32) NOT NULL"},
                                   {"tanggal_kejadian", "VARCHAR(16) NOT NULL"},
                                   {"keterangan_doc", "VARCHAR(64) NOT NULL"}})});
}

namespace {

std::string HeaderSelect() { return SessionHeaderSelect(kTables, kSavedCols); }

InsidentalReport HeaderOf(const db::Row& r) {
  InsidentalReport rep;
  for (size_t i = 0; i < 11; ++i) rep.header.emplace_back(kHeaderCols[i], Cell(r, i));
  return rep;
}

}  // namespace

json::OrderedJson InsidentalStore::List() const {
  // The id comes last in the ordering so that reports with equal period and creation time keep a
  // stable order between calls.
  const db::ResultSet rs = env_.Main()->Query(HeaderSelect() + "ORDER BY `periode_data` DESC, `created_at` DESC, `id`");
  if (rs.rows.empty()) return nullptr;
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : rs.rows) list.push_back(HeaderOf(r).ToJson(false));
  return list;
}

InsidentalReport InsidentalStore::Get(const std::string& id) const {
  // The pool pointer is held for all three reads, so they run on the same pool even if the
  // environment hands out another one meanwhile.
  const db::PoolPtr main = env_.Main();
  const db::ResultSet hs = main->Query(HeaderSelect() + "WHERE `id` = ?", {id});
  if (hs.rows.empty()) throw NotFound("id " + id + " tidak ada");
  InsidentalReport rep = HeaderOf(hs.rows[0]);
  // Each line must come back as its id followed by the members in ItemNames order, since ToJson
  // and Files index it that way.
  rep.items = ReadSessionLines(*main, "rovalt_insidental_items", ItemNames(), id, "tanggal_kejadian");
  const db::ResultSet ds = main->Query(std::string(kDocSelect) + "WHERE `laporan_id` = ? ORDER BY `upload_date`, `id`", {id});
  for (const auto& r : ds.rows) rep.docs.push_back(DocOf(r));
  return rep;
}

std::string InsidentalStore::Save(const json::Json& req) const {
  SessionSave s;
  s.id = Trim(TextMember(req, "id"));
  std::string tanggal_lapor = TextMember(req, "tanggal_lapor");
  std::string sandi = TextMember(req, "sandi_ljk");
  const SessionHeader h = ReadSessionHeader(req, "jenis_pelaporan");
  // A blank report date becomes today's date in Jakarta; a given one is stored as sent.
  if (tanggal_lapor.empty()) tanggal_lapor = JakartaToday();

  for (const json::Json& it : ArrayMember(req, "items_0100")) {
    if (!it.is_object()) throw InvalidInput("items_0100 harus berupa daftar objek");
    // The row starts with the line's own id, then one cleaned value per field, 28 values in all,
    // in the order of s.members. An item that is not an object rejects the request before anything
    // is written.
    std::vector<db::Value> row{Trim(TextMember(it, "id"))};
    for (const auto& f : kInsidentalItemFields) {
      const std::string v = TextMember(it, f.name);
      row.emplace_back(f.date ? CleanDate(v) : CleanVal(v));
    }
    s.lines.push_back(std::move(row));
  }
  // The configured bank code is looked up only when the request names none.
  if (sandi.empty()) sandi = BankCode();

  // The period is stripped for use in the id: 2024-06-30 gives LINS_20240630_ followed by the
  // Jakarta clock.
  s.id_base = "LINS_" + CleanDate(h.periode) + "_" + JakartaClock();
  s.header_cols = kSavedCols;
  // Seven values in the order of kSavedCols; swapping two would store them in each other's columns
  // without an error.
  s.header_values = {h.periode, tanggal_lapor, sandi, h.sektor, h.usaha, h.jenis, h.surat};
  s.list = "rovalt_insidental_items";
  s.members = ItemNames();
  s.line_infix = "_item_";
  return SaveSession(*env_.Main(), kTables, s, JakartaStamp());
}

void InsidentalStore::Delete(const std::string& id) const { DeleteSession(*env_.Main(), kTables, docs_, id); }

InsidentalDoc InsidentalStore::SaveDoc(const std::string& laporan_id, const std::string& sandi,
                                       const std::string& tanggal, const std::string& file_name,
                                       const std::string& content) const {
  // Checked before the PDF is stored, so a request without a report id or content leaves no file
  // behind.
  if (laporan_id.empty() || content.empty()) throw Error("laporan_id dan file content wajib diisi");
  const std::string date = CleanDate(tanggal), code = CleanVal(sandi);
  // The document key is the cleaned date followed by the cleaned code: 20240615 and 12 give
  // 2024061512. Files puts it in the PDF's name inside the archive.
  const std::string ket = date + code;
  // The helper stores the PDF and calls back with its id, path, size and time for the row. The
  // returned document is built from the same values, so the row is not read again.
  const StoredPdf pdf = StoreSessionPdf(env_, docs_, laporan_id, ket, content, [&](db::Pool& main, const StoredPdf& p) {
    main.Exec(
        "INSERT INTO `rovalt_insidental_docs` (`id`, `laporan_id`, `sandi_laporan`, `tanggal_kejadian`, "
        "`keterangan_doc`, `nama_file`, `file_path`, `file_size`, `upload_date`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {p.id, laporan_id, code, date, ket, file_name, p.path, p.size, p.now});
  });
  return InsidentalDoc{pdf.id, code, date, ket, file_name, pdf.path, pdf.size, pdf.now};
}

void InsidentalStore::DeleteDoc(const std::string& doc_id) const { DeleteDocument(env_, docs_, "rovalt_insidental_docs", doc_id); }

}  // namespace rovalt::events
