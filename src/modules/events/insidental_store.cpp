#include "modules/events/insidental_store.h"

#include <ctime>

#include "pkg/logger/logger.h"

namespace rovalt::events {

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

constexpr const char* kHeaderCols[] = {"id",       "periode_data",     "tanggal_lapor",   "sandi_ljk",
                                       "kode_sektor", "kode_jenis_usaha", "jenis_pelaporan", "nomor_surat",
                                       "status",   "created_at",       "updated_at"};

constexpr const char* kCreateHeader = R"(CREATE TABLE IF NOT EXISTS `rovalt_insidental_laporan` (
  `id` VARCHAR(64) PRIMARY KEY,
  `periode_data` VARCHAR(16) NOT NULL,
  `tanggal_lapor` VARCHAR(16) NOT NULL,
  `sandi_ljk` VARCHAR(32) NOT NULL,
  `kode_sektor` VARCHAR(16) DEFAULT '010201',
  `kode_jenis_usaha` VARCHAR(8) DEFAULT '01',
  `jenis_pelaporan` VARCHAR(8) DEFAULT 'R',
  `nomor_surat` VARCHAR(128) DEFAULT '',
  `status` VARCHAR(32) DEFAULT 'DRAFT',
  `created_at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  `updated_at` DATETIME NULL))";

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

constexpr const char* kCreateDocs = R"(CREATE TABLE IF NOT EXISTS `rovalt_insidental_docs` (
  `id` VARCHAR(64) PRIMARY KEY,
  `laporan_id` VARCHAR(64) NOT NULL,
  `sandi_laporan` VARCHAR(32) NOT NULL,
  `tanggal_kejadian` VARCHAR(16) NOT NULL,
  `keterangan_doc` VARCHAR(64) NOT NULL,
  `nama_file` VARCHAR(255) NOT NULL,
  `file_path` TEXT NOT NULL,
  `file_size` BIGINT DEFAULT 0,
  `upload_date` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP))";

constexpr const char* kDocSelect =
    "SELECT `id`, `sandi_laporan`, `tanggal_kejadian`, `keterangan_doc`, `nama_file`, `file_path`, "
    "`file_size`, DATE_FORMAT(`upload_date`, '%Y-%m-%d %H:%i:%s') FROM `rovalt_insidental_docs` ";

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

const std::string& InsidentalReport::Get(std::string_view key) const {
  static const std::string kEmpty;
  for (const auto& [k, v] : header)
    if (k == key) return v;
  return kEmpty;
}

json::OrderedJson InsidentalReport::ToJson(bool with_lists) const {
  json::OrderedJson o;
  for (size_t i = 0; i < 9; ++i) o[header[i].first] = header[i].second;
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
  o["updated_at"] = header[10].second.empty() ? std::string() : Rfc3339(header[10].second);
  return o;
}

void InsidentalStore::EnsureTables() const {
  const db::PoolPtr main = env_.pool ? env_.pool->GetMain() : nullptr;
  if (!main) return;
  for (const char* sql : {kCreateHeader, kCreateItems, kCreateDocs}) main->Exec(sql);
  docs_.Folder();
}

namespace {

std::string HeaderSelect() {
  return "SELECT `id`, `periode_data`, `tanggal_lapor`, `sandi_ljk`, COALESCE(`kode_sektor`, ''), "
         "COALESCE(`kode_jenis_usaha`, ''), COALESCE(`jenis_pelaporan`, ''), COALESCE(`nomor_surat`, ''), "
         "COALESCE(`status`, ''), DATE_FORMAT(`created_at`, '%Y-%m-%d %H:%i:%s'), "
         "COALESCE(DATE_FORMAT(`updated_at`, '%Y-%m-%d %H:%i:%s'), '') FROM `rovalt_insidental_laporan` ";
}

InsidentalReport HeaderOf(const db::Row& r) {
  InsidentalReport rep;
  for (size_t i = 0; i < 11; ++i) rep.header.emplace_back(kHeaderCols[i], Cell(r, i));
  return rep;
}

}  // namespace

json::OrderedJson InsidentalStore::List() const {
  const db::ResultSet rs = env_.Main()->Query(HeaderSelect() + "ORDER BY `periode_data` DESC, `created_at` DESC, `id`");
  if (rs.rows.empty()) return nullptr;
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : rs.rows) list.push_back(HeaderOf(r).ToJson(false));
  return list;
}

InsidentalReport InsidentalStore::Get(const std::string& id) const {
  const db::PoolPtr main = env_.Main();
  const db::ResultSet hs = main->Query(HeaderSelect() + "WHERE `id` = ?", {id});
  if (hs.rows.empty()) throw NotFound("id " + id + " tidak ada");
  InsidentalReport rep = HeaderOf(hs.rows[0]);
  std::string cols = "`id`";
  for (const auto& f : kInsidentalItemFields) cols += std::string(", COALESCE(`") + f.name + "`, '')";
  const db::ResultSet is = main->Query("SELECT " + cols +
                                           " FROM `rovalt_insidental_items` WHERE `laporan_id` = ? "
                                           "ORDER BY `order_num`, `tanggal_kejadian`, `id`",
                                       {id});
  for (const auto& r : is.rows) {
    std::vector<std::string> item;
    for (size_t i = 0; i < 28; ++i) item.push_back(Cell(r, i));
    rep.items.push_back(std::move(item));
  }
  const db::ResultSet ds = main->Query(std::string(kDocSelect) + "WHERE `laporan_id` = ? ORDER BY `upload_date`, `id`", {id});
  for (const auto& r : ds.rows) rep.docs.push_back(DocOf(r));
  return rep;
}

std::string InsidentalStore::Save(const json::Json& req) const {
  std::string id = Trim(TextMember(req, "id"));
  const std::string periode = TextMember(req, "periode_data");
  std::string tanggal_lapor = TextMember(req, "tanggal_lapor");
  std::string sandi = TextMember(req, "sandi_ljk");
  std::string sektor = TextMember(req, "kode_sektor");
  std::string usaha = TextMember(req, "kode_jenis_usaha");
  std::string jenis = TextMember(req, "jenis_pelaporan");
  const std::string surat = TextMember(req, "nomor_surat");
  if (sektor.empty()) sektor = "010201";
  if (usaha.empty()) usaha = "01";
  if (jenis.empty()) jenis = "R";
  if (tanggal_lapor.empty()) tanggal_lapor = JakartaToday();
  CheckPeriod("periode_data", periode);
  CheckSubmissionKind("jenis_pelaporan", jenis);
  CheckDigits("kode_sektor", sektor, 6);
  CheckDigits("kode_jenis_usaha", usaha, 2);

  std::vector<std::vector<std::string>> items;
  for (const json::Json& it : ArrayMember(req, "items_0100")) {
    if (!it.is_object()) throw InvalidInput("items_0100 harus berupa daftar objek");
    std::vector<std::string> row{Trim(TextMember(it, "id"))};
    for (const auto& f : kInsidentalItemFields) {
      const std::string v = TextMember(it, f.name);
      row.push_back(f.date ? CleanDate(v) : CleanVal(v));
    }
    items.push_back(std::move(row));
  }
  if (sandi.empty()) sandi = BankCode();

  const bool made_here = id.empty();
  const std::string now = JakartaStamp();
  const db::PoolPtr main = env_.Main();
  std::string saved_id;
  try {
    main->WithTx([&](db::Conn& c) {
      std::string rid = id;
      if (made_here) {
        // A new report never takes over one saved in the same second.
        const std::string base = "LINS_" + CleanDate(periode) + "_" + JakartaClock();
        rid = base;
        for (int n = 2; !c.Query("SELECT 1 FROM `rovalt_insidental_laporan` WHERE `id` = ? FOR UPDATE", {rid}).rows.empty();
             ++n)
          rid = base + "_" + std::to_string(n);
      }
      try {
        c.Exec(
            "INSERT INTO `rovalt_insidental_laporan` (`id`, `periode_data`, `tanggal_lapor`, `sandi_ljk`, "
            "`kode_sektor`, `kode_jenis_usaha`, `jenis_pelaporan`, `nomor_surat`, `status`, `created_at`, "
            "`updated_at`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'DRAFT', ?, ?) ON DUPLICATE KEY UPDATE "
            "`periode_data` = VALUES(`periode_data`), `tanggal_lapor` = VALUES(`tanggal_lapor`), "
            "`sandi_ljk` = VALUES(`sandi_ljk`), `kode_sektor` = VALUES(`kode_sektor`), "
            "`kode_jenis_usaha` = VALUES(`kode_jenis_usaha`), `jenis_pelaporan` = VALUES(`jenis_pelaporan`), "
            "`nomor_surat` = VALUES(`nomor_surat`), `updated_at` = VALUES(`updated_at`)",
            {rid, periode, tanggal_lapor, sandi, sektor, usaha, jenis, surat, now, now});
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan header laporan: " + Cause(e));
      }
      try {
        c.Exec("DELETE FROM `rovalt_insidental_items` WHERE `laporan_id` = ?", {rid});
        std::vector<std::string> cols = {"id", "laporan_id"};
        for (const auto& f : kInsidentalItemFields) cols.push_back(f.name);
        cols.push_back("order_num");
        std::vector<std::vector<db::Value>> rows;
        for (size_t n = 0; n < items.size(); ++n) {
          const auto& item = items[n];
          std::vector<db::Value> row{item[0].empty() ? rid + "_item_" + std::to_string(n + 1) : item[0], rid};
          row.insert(row.end(), item.begin() + 1, item.end());
          row.emplace_back(static_cast<int64_t>(n + 1));
          rows.push_back(std::move(row));
        }
        BatchInsert(c, "rovalt_insidental_items", cols, rows);
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan item laporan: " + Cause(e));
      }
      saved_id = rid;
    });
  } catch (const InvalidInput&) {
    throw;
  } catch (const std::exception& e) {
    if (dynamic_cast<const db::DbError*>(&e)) throw Error("gagal menyimpan laporan: " + Cause(e));
    throw;
  }
  return saved_id;
}

void InsidentalStore::Delete(const std::string& id) const {
  std::vector<std::string> files;
  try {
    env_.Main()->WithTx([&](db::Conn& c) {
      for (const char* t : {"rovalt_insidental_items"}) c.Exec(std::string("DELETE FROM `") + t + "` WHERE `laporan_id` = ?", {id});
      files = DeleteDocumentRows(c, "rovalt_insidental_docs", "`laporan_id`", id);
      c.Exec("DELETE FROM `rovalt_insidental_laporan` WHERE `id` = ?", {id});
    });
  } catch (const std::exception& e) {
    throw Error("gagal menghapus laporan: " + Cause(e));
  }
  docs_.RemoveAll(files);
}

InsidentalDoc InsidentalStore::SaveDoc(const std::string& laporan_id, const std::string& sandi,
                                       const std::string& tanggal, const std::string& file_name,
                                       const std::string& content) const {
  if (laporan_id.empty() || content.empty()) throw Error("laporan_id dan file content wajib diisi");
  const std::string bytes = DecodePdfContent(content);
  const std::string date = CleanDate(tanggal), code = CleanVal(sandi);
  const std::string ket = date + code;
  const std::string doc_id = laporan_id + "_" + ket + "_" + std::to_string(std::time(nullptr)) + "_" + RandomHex(8);
  const db::PoolPtr main = env_.Main();
  const std::string now = JakartaStamp();
  const auto size = static_cast<int64_t>(bytes.size());
  const std::string stored = StoreDocument(docs_, {}, StoredBaseName(doc_id + ".pdf"), bytes, [&](const std::string& path) {
    main->Exec(
        "INSERT INTO `rovalt_insidental_docs` (`id`, `laporan_id`, `sandi_laporan`, `tanggal_kejadian`, "
        "`keterangan_doc`, `nama_file`, `file_path`, `file_size`, `upload_date`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {doc_id, laporan_id, code, date, ket, file_name, path, size, now});
  });
  return InsidentalDoc{doc_id, code, date, ket, file_name, stored, size, now};
}

void InsidentalStore::DeleteDoc(const std::string& doc_id) const { DeleteDocument(env_, docs_, "rovalt_insidental_docs", doc_id); }

}  // namespace rovalt::events
