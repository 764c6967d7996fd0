#include "modules/events/saft_store.h"

#include <ctime>

namespace rovalt::events {
namespace {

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

std::vector<SaftField> Join(std::initializer_list<std::vector<SaftField>> parts) {
  std::vector<SaftField> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

double Number(const std::string& s) {
  try {
    return s.empty() ? 0.0 : std::stod(s);
  } catch (const std::exception&) {
    return 0.0;
  }
}

constexpr const char* kHeaderCols[] = {"id",          "kode_laporan",     "periode_data",      "period_code",
                                       "sandi_pjk",   "kode_sektor",      "kode_jenis_usaha",  "jenis_penyampaian",
                                       "nomor_surat", "status",           "created_at",        "updated_at"};

struct Family {
  const char* table;
  const std::vector<SaftField>& fields;
  const char* json_key;
  const char* id_infix;
  const char* default_component;
};

}  // namespace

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

const std::vector<SaftField> kSaft01B = Join(
    {kHead,
     {{"waktu_awal", kV16, T}, {"waktu_akhir", kV16, T}, {"waktu_diketahui", kV16, T}, {"pihak_dirugikan", kV16, V},
      {"jumlah_kerugian_potensial", kMoney, A}, {"tindak_lanjut_ljk", kText, V}},
     kTail});

namespace {

const Family k01A{"rovalt_saft_items_01a", kSaft01A, "items_01a", "_01a_", "0101000000"};
const Family k01B{"rovalt_saft_items_01b", kSaft01B, "items_01b", "_01b_", "0201000000"};

std::string CreateItems(const Family& f) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS `") + f.table +
                    "` (\n  `id` VARCHAR(64) PRIMARY KEY,\n  `laporan_id` VARCHAR(64) NOT NULL";
  for (const auto& c : f.fields) sql += std::string(",\n  `") + c.name + "` " + c.sql;
  return sql + ",\n  `order_num` INT DEFAULT 0)";
}

constexpr const char* kCreateHeader = R"(CREATE TABLE IF NOT EXISTS `rovalt_saft_laporan` (
  `id` VARCHAR(64) PRIMARY KEY,
  `kode_laporan` VARCHAR(16) NOT NULL,
  `periode_data` VARCHAR(16) NOT NULL,
  `period_code` VARCHAR(4) NOT NULL,
  `sandi_pjk` VARCHAR(32) NOT NULL,
  `kode_sektor` VARCHAR(16) DEFAULT '010201',
  `kode_jenis_usaha` VARCHAR(8) DEFAULT '01',
  `jenis_penyampaian` VARCHAR(8) DEFAULT 'R',
  `nomor_surat` VARCHAR(128) DEFAULT '',
  `status` VARCHAR(32) DEFAULT 'DRAFT',
  `created_at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  `updated_at` DATETIME NULL))";

constexpr const char* kCreateDocs = R"(CREATE TABLE IF NOT EXISTS `rovalt_saft_docs` (
  `id` VARCHAR(64) PRIMARY KEY,
  `laporan_id` VARCHAR(64) NOT NULL,
  `kode_form` VARCHAR(16) NOT NULL,
  `id_kejadian_fraud` VARCHAR(64) DEFAULT '',
  `nama_file` VARCHAR(255) NOT NULL,
  `file_path` TEXT NOT NULL,
  `file_size` BIGINT DEFAULT 0,
  `upload_date` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP))";

const char* kHeaderSelect =
    "SELECT `id`, `kode_laporan`, `periode_data`, `period_code`, `sandi_pjk`, COALESCE(`kode_sektor`, ''), "
    "COALESCE(`kode_jenis_usaha`, ''), COALESCE(`jenis_penyampaian`, ''), COALESCE(`nomor_surat`, ''), "
    "COALESCE(`status`, ''), DATE_FORMAT(`created_at`, '%Y-%m-%d %H:%i:%s'), "
    "COALESCE(DATE_FORMAT(`updated_at`, '%Y-%m-%d %H:%i:%s'), '') FROM `rovalt_saft_laporan` ";

// One stored report as read: header texts, each family's lines (id then members), documents.
struct SaftReport {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> a, b;
  std::vector<std::vector<std::string>> docs;  // id, kode_form, id_kejadian_fraud, nama_file, file_path, file_size, upload_date
};

json::OrderedJson HeaderJson(const std::vector<std::string>& h) {
  json::OrderedJson o;
  for (size_t i = 0; i < 10; ++i) o[kHeaderCols[i]] = h[i];
  o["items_01a"] = nullptr;
  o["items_01b"] = nullptr;
  o["docs"] = nullptr;
  o["created_at"] = Rfc3339(h[10]);
  o["updated_at"] = h[11].empty() ? std::string() : Rfc3339(h[11]);
  return o;
}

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

SaftReport Read(const db::PoolPtr& main, const std::string& id) {
  const db::ResultSet hs = main->Query(std::string(kHeaderSelect) + "WHERE `id` = ?", {id});
  if (hs.rows.empty()) throw NotFound("id " + id + " tidak ada");
  SaftReport rep;
  for (size_t i = 0; i < 12; ++i) rep.header.push_back(Cell(hs.rows[0], i));
  for (const Family* f : {&k01A, &k01B}) {
    std::string cols = "`id`";
    for (const auto& c : f->fields) cols += std::string(", COALESCE(`") + c.name + "`, '')";
    const db::ResultSet rs = main->Query("SELECT " + cols + " FROM `" + f->table +
                                             "` WHERE `laporan_id` = ? ORDER BY `order_num`, `id_kejadian_fraud`, `id`",
                                         {id});
    auto& out = f == &k01A ? rep.a : rep.b;
    for (const auto& r : rs.rows) {
      std::vector<std::string> line;
      for (size_t i = 0; i <= f->fields.size(); ++i) line.push_back(Cell(r, i));
      out.push_back(std::move(line));
    }
  }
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

std::string SaftDashDate(std::string_view s) {
  const std::string t = DayFirstToCompact(Trim(s));
  std::string d;
  for (char c : t)
    if (c != '-' && c != '/') d += c;
  if (d.size() != 8) return t;
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

std::string SaftPeriodCode(const std::string& kind) {
  if (kind == "SAFTA") return "A";
  if (kind == "SAFTI3" || kind == "SAFTI6") return "I";
  return "S";
}

bool SaftIs01A(const std::string& kind) { return kind == "SAFTS" || kind == "SAFTA"; }

void SaftStore::EnsureTables() const {
  const db::PoolPtr main = env_.pool ? env_.pool->GetMain() : nullptr;
  if (!main) return;
  main->Exec(kCreateHeader);
  main->Exec(CreateItems(k01A));
  main->Exec(CreateItems(k01B));
  main->Exec(kCreateDocs);
  docs_.Folder();
}

json::OrderedJson SaftStore::List() const {
  const db::ResultSet rs =
      env_.Main()->Query(std::string(kHeaderSelect) + "ORDER BY `periode_data` DESC, `created_at` DESC, `id`");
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
  if (!rep.docs.empty()) {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& d : rep.docs) list.push_back(DocJson(d));
    o["docs"] = std::move(list);
  }
  return o;
}

std::string SaftStore::Save(const json::Json& req) const {
  std::string id = Trim(TextMember(req, "id"));
  std::string kind = NormalizeKind(TextMember(req, "kode_laporan"));
  if (kind.empty()) kind = "SAFTS";
  kind = CheckKind(kind, {"SAFTS", "SAFTA", "SAFTI3", "SAFTI6"});
  const std::string periode = TextMember(req, "periode_data");
  std::string sandi = TextMember(req, "sandi_pjk");
  std::string sektor = TextMember(req, "kode_sektor");
  std::string usaha = TextMember(req, "kode_jenis_usaha");
  std::string jenis = TextMember(req, "jenis_penyampaian");
  const std::string surat = TextMember(req, "nomor_surat");
  if (sektor.empty()) sektor = "010201";
  if (usaha.empty()) usaha = "01";
  if (jenis.empty()) jenis = "R";
  CheckPeriod("periode_data", periode);
  CheckSubmissionKind("jenis_penyampaian", jenis);
  CheckDigits("kode_sektor", sektor, 6);
  CheckDigits("kode_jenis_usaha", usaha, 2);
  const std::string period_code = SaftPeriodCode(kind);
  const Family& fam = SaftIs01A(kind) ? k01A : k01B;

  std::vector<std::vector<db::Value>> items;
  for (const json::Json& it : ArrayMember(req, fam.json_key)) {
    if (!it.is_object()) throw BadBody(std::string(fam.json_key) + " harus berupa daftar objek");
    std::vector<db::Value> row{Trim(TextMember(it, "id")), std::string()};
    for (const auto& f : fam.fields) {
      if (f.kind == SaftKind::kAmount) {
        row.emplace_back(NumberMember(it, f.name));
        continue;
      }
      const std::string v = TextMember(it, f.name);
      if (std::string_view(f.name) == "kode_komponen")
        row.emplace_back(v.empty() ? std::string(fam.default_component) : CleanVal(v));
      else
        row.emplace_back(f.kind == SaftKind::kDate ? CleanDate(v) : CleanVal(v));
    }
    items.push_back(std::move(row));
  }
  if (sandi.empty()) sandi = BankCode();

  const std::string now = JakartaStamp();
  std::string saved;
  try {
    env_.Main()->WithTx([&](db::Conn& c) {
      std::string rid = id;
      if (rid.empty()) {
        // A new report never takes over one saved in the same second.
        const std::string base = kind + "_" + CleanDate(periode) + "_" + JakartaClock();
        rid = base;
        for (int n = 2; !c.Query("SELECT 1 FROM `rovalt_saft_laporan` WHERE `id` = ? FOR UPDATE", {rid}).rows.empty(); ++n)
          rid = base + "_" + std::to_string(n);
      }
      try {
        c.Exec(
            "INSERT INTO `rovalt_saft_laporan` (`id`, `kode_laporan`, `periode_data`, `period_code`, `sandi_pjk`, "
            "`kode_sektor`, `kode_jenis_usaha`, `jenis_penyampaian`, `nomor_surat`, `status`, `created_at`, "
            "`updated_at`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'DRAFT', ?, ?) ON DUPLICATE KEY UPDATE "
            "`kode_laporan` = VALUES(`kode_laporan`), `periode_data` = VALUES(`periode_data`), "
            "`period_code` = VALUES(`period_code`), `sandi_pjk` = VALUES(`sandi_pjk`), "
            "`kode_sektor` = VALUES(`kode_sektor`), `kode_jenis_usaha` = VALUES(`kode_jenis_usaha`), "
            "`jenis_penyampaian` = VALUES(`jenis_penyampaian`), `nomor_surat` = VALUES(`nomor_surat`), "
            "`updated_at` = VALUES(`updated_at`)",
            {rid, kind, periode, period_code, sandi, sektor, usaha, jenis, surat, now, now});
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan header laporan saft: " + Cause(e));
      }
      try {
        c.Exec(std::string("DELETE FROM `") + fam.table + "` WHERE `laporan_id` = ?", {rid});
        std::vector<std::string> cols = {"id", "laporan_id"};
        for (const auto& f : fam.fields) cols.push_back(f.name);
        cols.push_back("order_num");
        std::vector<std::vector<db::Value>> rows = items;
        for (size_t n = 0; n < rows.size(); ++n) {
          if (std::get<std::string>(rows[n][0]).empty()) rows[n][0] = rid + fam.id_infix + std::to_string(n + 1);
          rows[n][1] = rid;
          rows[n].emplace_back(static_cast<int64_t>(n + 1));
        }
        BatchInsert(c, fam.table, cols, rows);
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan item laporan saft: " + Cause(e));
      }
      saved = rid;
    });
  } catch (const db::DbError& e) {
    throw Error("gagal menyimpan laporan saft: " + Cause(e));
  }
  return saved;
}

void SaftStore::Delete(const std::string& id) const {
  std::vector<std::string> files;
  try {
    env_.Main()->WithTx([&](db::Conn& c) {
      for (const char* t : {"rovalt_saft_items_01a", "rovalt_saft_items_01b"}) c.Exec(std::string("DELETE FROM `") + t + "` WHERE `laporan_id` = ?", {id});
      files = DeleteDocumentRows(c, "rovalt_saft_docs", "`laporan_id`", id);
      c.Exec("DELETE FROM `rovalt_saft_laporan` WHERE `id` = ?", {id});
    });
  } catch (const std::exception& e) {
    throw Error("gagal menghapus laporan saft: " + Cause(e));
  }
  docs_.RemoveAll(files);
}

json::OrderedJson SaftStore::Upload(const json::Json& req) const {
  const std::string laporan = TextMember(req, "laporan_id"), content = TextMember(req, "base64_content");
  std::string form = TextMember(req, "kode_form");
  const std::string fraud = TextMember(req, "id_kejadian_fraud"), name = TextMember(req, "file_name");
  if (laporan.empty() || content.empty()) throw Error("laporan_id dan file content wajib diisi");
  if (form.empty()) form = "00A";
  // Both feed the portal's entry names.
  if (form.size() > 16 || !IsNameComponent(form)) throw Error("kode_form tidak valid: " + form);
  if (!fraud.empty() && !IsNameComponent(fraud)) throw Error("id_kejadian_fraud tidak valid: " + fraud);
  const std::string bytes = DecodePdfContent(content);
  const std::string doc_id = laporan + "_" + form + "_" + std::to_string(std::time(nullptr)) + "_" + RandomHex(8);
  const db::PoolPtr main = env_.Main();
  const std::string now = JakartaStamp();
  const auto size = static_cast<int64_t>(bytes.size());
  const std::string stored = StoreDocument(docs_, {}, StoredBaseName(doc_id + ".pdf"), bytes, [&](const std::string& path) {
    main->Exec(
        "INSERT INTO `rovalt_saft_docs` (`id`, `laporan_id`, `kode_form`, `id_kejadian_fraud`, `nama_file`, "
        "`file_path`, `file_size`, `upload_date`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {doc_id, laporan, form, fraud, name, path, size, now});
  });
  return DocJson({doc_id, form, fraud, name, stored, std::to_string(size), now});
}

void SaftStore::DeleteDoc(const std::string& doc_id) const { DeleteDocument(env_, docs_, "rovalt_saft_docs", doc_id); }

ReportFiles SaftStore::Files(const std::string& id) const {
  SaftReport rep;
  try {
    rep = Read(env_.Main(), id);
  } catch (const std::exception& e) {
    throw Error("laporan tidak ditemukan: " + Cause(e));
  }
  const auto& h = rep.header;
  const std::string kind = h[1].empty() ? "SAFTS" : h[1];
  const bool is_a = SaftIs01A(kind);
  const std::string form = is_a ? "01A" : "01B";
  const std::string code = h[3].empty() ? SaftPeriodCode(kind) : h[3];
  std::string period = CleanDate(h[2]);
  if (period.empty()) period = CleanDate(JakartaToday());
  const std::string dash = SaftDashDate(h[2]);
  const std::string bank = h[4].empty() ? BankCode() : h[4];
  const std::string sector = h[5].empty() ? "010201" : h[5];
  const std::string usaha = h[6].empty() ? "01" : h[6];
  const std::string jenis = h[7].empty() ? "R" : h[7];
  const std::string surat = jenis == "K" && !h[8].empty() ? h[8] : "0";
  CheckNameComponent("kode_laporan", kind);
  CheckNameComponent("jenis_penyampaian", jenis);
  CheckNameComponent("period_code", code);
  CheckNameComponent("periode_data", period);
  CheckNameComponent("sandi_pjk", bank);
  CheckNameComponent("kode_jenis_usaha", usaha);

  ReportFiles out;
  const std::string mid = jenis + "-" + code + "-" + period + "-" + bank + "-" + usaha;
  out.txt_name = kind + "-" + form + "-" + mid + ".txt";
  out.zip_name = kind + "_" + bank + "_" + period + ".zip";
  out.txt = "H01|" + sector + "|" + bank + "|" + dash + "|" + kind + "|" + form + "|" + surat + "\r\n";
  const Family& fam = is_a ? k01A : k01B;
  const auto& rows = is_a ? rep.a : rep.b;
  for (const auto& r : rows) {
    out.txt += "D01|";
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
    CheckNameComponent("kode_form", d[1]);
    std::string entry = kind + "-" + d[1] + "-" + mid;
    if (!d[2].empty()) {
      CheckNameComponent("id_kejadian_fraud", d[2]);
      entry += "-" + d[2];
    }
    out.docs.push_back({entry + ".pdf", d[4], d[3]});
  }
  return out;
}

}  // namespace rovalt::events
