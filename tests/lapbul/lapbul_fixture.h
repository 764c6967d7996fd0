/*
 * Gives each test a bank built from nothing and a way to call the routes in-process. SetUp creates
 * the databases, tables and rows through Exec, then wires pool, target, service, handler and
 * router in that order. Call builds a request with NewRequest, passes it to the router and returns
 * the outcome as an LReply. Count, Scalar and Tables then read the databases directly, so a test
 * can compare the stored state with the reply. TearDown releases the objects before dropping the
 * databases.
 */
#pragma once
// A small bank of the test's own: a core database with the register, the 46 form templates
// (a few template rows) and the customer and account tables, its reporting database with the
// register's mirror, and the LAPBUL routes mounted on a router the test calls directly.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>

#include "http/router.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {

// `body` is filled only for JSON replies; for anything else, or for JSON that does not parse,
// code() and message() return "" and `raw` still holds the bytes.
struct LReply {
  int status = 0;
  std::string content_type;
  std::string raw;
  json::Json body;
  std::string code() const { return body.is_object() ? body.value("responseCode", "") : ""; }
  std::string message() const { return body.is_object() ? body.value("responseMessage", "") : ""; }
};

// Starts after the table name, so the same text creates the register in either database with
// identical columns. The unique key admits a form once per prefix; rows whose prefix_table is NULL
// do not collide.
inline const char* kRegister =
    "(id int(11) NOT NULL AUTO_INCREMENT, kode_laporan varchar(20) NOT NULL, nama_laporan "
    "varchar(100) NOT NULL, periode varchar(20) NOT NULL, tahun char(4) DEFAULT NULL, bulan "
    "char(2) DEFAULT NULL, tanggal char(2) DEFAULT NULL, status_lapor varchar(50) DEFAULT 'Draft', "
    "tanggal_dibuat datetime DEFAULT NULL, tanggal_update datetime DEFAULT NULL, dibuat_oleh "
    "varchar(50) DEFAULT NULL, keterangan text DEFAULT NULL, jenis_pelaporan varchar(50) DEFAULT "
    "NULL, periode_pengiriman varchar(50) DEFAULT NULL, no_surat text DEFAULT NULL, prefix_table "
    "varchar(100) DEFAULT NULL, tgl_lunas_mulai date DEFAULT NULL, tgl_lunas_selesai date DEFAULT "
    "NULL, duplikasi_data varchar(10) DEFAULT 'tidak', PRIMARY KEY (id), UNIQUE KEY "
    "uk_laporan_prefix (kode_laporan, prefix_table)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

// The databases belong to a single test, so nothing carries over between tests. A derived fixture
// that overrides SetUp must call this one first, as its own tables need the databases and the
// pool.
class LapbulBank : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    rep_ = main_ + "_pelaporan";
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    // The pool is opened on main_, so that database has to exist by now; statements for the
    // reporting database name it in full.
    pool_ = db::Pool::Create(TestDatabase(main_));
    Exec("CREATE TABLE " + main_ + ".status_pelaporan " + kRegister);
    Exec("CREATE TABLE " + rep_ + ".status_pelaporan " + kRegister);
    for (const auto& e : lapbul::Catalogue()) Exec(TemplateSql(std::string(e.table)));
    // Two rows carry no office, once as an empty string and once as NULL, and a third repeats the
    // first position for office 001. The amounts 7, 8 and 9 tell the rows apart.
    for (const char* t : {"lbi_2018_01", "lbi_2018_01_1", "lbi_2018_02"})
      Exec("INSERT INTO " + main_ + "." + t +
           " (flag_detail, sandi_kantor, sandi_pos, deskripsi, kode_perk, jumlah) VALUES "
           "('D01', '', '1000000000', 'Kas', '101', 7), ('D01', NULL, '1100000000', 'Giro', '102', 8), "
           "('D01', '001', '1000000000', 'Kas', '101', 9)");
    // Here both rows name an office and share one position, so there is no row without an office.
    for (const char* t : {"lbi_2018_09", "lbi_2018_10", "lbi_2018_14"})
      Exec("INSERT INTO " + main_ + "." + t +
           " (flag_detail, sandi_kantor, sandi_pos, deskripsi, kode_perk, jumlah) VALUES "
           "('D01', '001', '0100000000', 'A', '101', 3), ('D01', '002', '0100000000', 'A', '101', 4)");
    Exec("CREATE TABLE " + main_ + ".nasabah (nasabah_id VARCHAR(20), no_cif_slik VARCHAR(20), "
         "nama_nasabah VARCHAR(100))");
    Exec("CREATE TABLE " + main_ + ".kredit (no_rekening VARCHAR(30), nasabah_id VARCHAR(20))");
    Exec("CREATE TABLE " + main_ + ".tabung (no_rekening VARCHAR(30), nasabah_id VARCHAR(20))");
    // The no_cif_slik values cover a filled one, an empty one and a '0'. C4 is the only customer
    // with an account, R4 in kredit; tabung stays empty.
    Exec("INSERT INTO " + main_ + ".nasabah VALUES ('C1', 'S1', 'Budi'), ('C2', '', 'Ani'), "
         "('C3', '0', 'Nol'), ('C4', 'S4', 'Rekening Saja')");
    Exec("INSERT INTO " + main_ + ".kredit VALUES ('R4', 'C4')");
    target_ = std::make_shared<lapbul::TargetHolder>(pool_, main_);
    service_ = std::make_unique<lapbul::LapbulService>(target_);
    // The callback answers "Administrator" for any request, whatever its session_user.
    handler_ = std::make_unique<lapbul::LapbulHandler>(
        target_, *service_, [](const http::Request&) { return std::string("Administrator"); });
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) { handler_->RegisterRoutes(api); });
  }

  // GoogleTest runs this even when SetUp failed, hence IF EXISTS: the second database may never
  // have been created. The handler goes before the service it was given by reference.
  void TearDown() override {
    handler_.reset();
    service_.reset();
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + rep_);
    AdminExec("DROP DATABASE IF EXISTS " + main_);
  }

  // A form template in the core database (%MAIN% stands for its name).
 public:
  // Picks the columns by table name; id and flag_detail are common to all. For example,
  // lbi_2018_06 gets the customer and account columns, while a name in none of the groups gets
  // just sandi_kantor and keterangan. The result must go through Exec, which fills in the database
  // name.
  static std::string TemplateSql(const std::string& t) {
    static const std::set<std::string> kPosition = {"lbi_2018_01", "lbi_2018_01_1", "lbi_2018_02",
                                                    "lbi_2018_09", "lbi_2018_10",   "lbi_2018_14",
                                                    "lbi_2018_00_18"};
    std::string cols;
    if (kPosition.count(t))
      cols = "sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), deskripsi VARCHAR(255), kode_perk "
             "VARCHAR(1000), jumlah DECIMAL(20,2), saldo_nomin DECIMAL(20,2), selisih DECIMAL(20,2), "
             "penyesuaian DECIMAL(20,2), selisih_action VARCHAR(50), saldo_real DECIMAL(20,2)";
    else if (t == "lbi_2018_06" || t == "lbi_2018_11" || t == "lbi_2018_12" || t == "lbi_2018_15")
      cols = "sandi_kantor VARCHAR(3), nomor_cif VARCHAR(20), no_rekening VARCHAR(30), kualitas "
             "VARCHAR(2), baki_debet DECIMAL(20,2), tgl_mulai DATE";
    else if (t == "lbi_2018_00_15")
      cols = "sandi VARCHAR(10), jenis_transaksi VARCHAR(255), kode_trans_tab VARCHAR(255), "
             "kode_trans_dep VARCHAR(255)";
    else if (t == "lbi_2018_00_13" || t == "lbi_2018_00_19" || t == "lbi_2018_00_20" ||
             t == "lbi_2018_00_21")
      cols = "path VARCHAR(255)";
    else
      cols = "sandi_kantor VARCHAR(3), keterangan VARCHAR(255)";
    return "CREATE TABLE " + std::string() + "`" + "%MAIN%" + "`.`" + t +
           "` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, flag_detail VARCHAR(3), " + cols + ")";
  }

 protected:
  void Exec(std::string sql) {
    // Replaces every occurrence; 6 is the length of the placeholder. The loop ends because main_
    // does not itself contain the placeholder.
    for (size_t p; (p = sql.find("%MAIN%")) != std::string::npos;) sql.replace(p, 6, main_);
    pool_->Exec(sql);
  }
  // For queries that return a non-null integer in the first column, such as COUNT(*); a result
  // without rows throws.
  int64_t Count(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return std::stoll(*rs.rows.at(0).at(0));
  }
  // A missing row and a NULL value both read as "<null>", so a test cannot tell them apart by this
  // alone.
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    if (rs.rows.empty() || !rs.rows[0][0]) return "<null>";
    return *rs.rows[0][0];
  }
  // The escaped underscore must follow the prefix literally: "202512_0" counts
  // 202512_0_lbi_2018_01 but not 202512_01_lbi_2018_01.
  int64_t Tables(const std::string& prefix) {
    return Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                 "' AND TABLE_NAME LIKE '" + prefix + "\\_%'");
  }

  // A signed-in request; `target` is the path with an optional "?query" (values plain, no
  // escapes needed).
  static http::Request NewRequest(const std::string& method, const std::string& target) {
    http::Request q;
    q.method = method;
    const size_t qm = target.find('?');
    q.path = target.substr(0, qm);
    q.raw_path = q.path;
    if (qm != std::string::npos) {
      q.query = target.substr(qm + 1);
      size_t start = 0;
      // "a=1&b" gives a → "1" and b → "". The bound is <= so that an empty query or a trailing "&"
      // yields one last empty piece, which is skipped, and the loop still ends.
      while (start <= q.query.size()) {
        size_t amp = q.query.find('&', start);
        if (amp == std::string::npos) amp = q.query.size();
        const std::string kv = q.query.substr(start, amp - start);
        if (!kv.empty()) {
          const size_t eq = kv.find('=');
          q.query_params.emplace(kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1));
        }
        start = amp + 1;
      }
    }
    q.session_user = "ADMIN";
    return q;
  }

  // Also leaves the Content-Disposition header in disposition_, which the next call overwrites.
  LReply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    http::Request q = NewRequest(method, target);
    q.body = body;
    http::Response r;
    router_->Serve(q, r);
    LReply out;
    out.status = r.status();
    out.content_type = r.headers().Get("Content-Type");
    out.raw = r.body();
    // A streamed body is produced only when the stream is run, so its chunks are appended to `raw`
    // here, before the JSON parse below reads it.
    if (r.stream()) {
      struct Sink : http::StreamSink {
        std::string* out;
        bool Write(std::string_view d) override {
          out->append(d);
          return true;
        }
      } sink;
      sink.out = &out.raw;
      (*r.stream())(sink);
    }
    // With exceptions turned off, malformed JSON becomes a discarded value instead of ending the
    // test.
    if (out.content_type.find("json") != std::string::npos)
      out.body = json::Json::parse(out.raw, nullptr, false);
    disposition_ = r.headers().Get("Content-Disposition");
    return out;
  }

  // The arguments are spliced into the JSON unescaped, so they must hold no quotes or backslashes.
  // A refused request is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value; an absent id gives 0.
  int64_t CreateReport(const std::string& tahun, const std::string& bulan, const std::string& jenis) {
    auto r = Call("POST", "/api/lapbul/create-laporan",
                  R"({"tahun":")" + tahun + R"(","bulan":")" + bulan + R"(","jenis_pelaporan":")" +
                      jenis + R"(","nomor_surat":"S-1","duplikasi_data":"tidak"})");
    EXPECT_EQ(r.code(), "00") << r.raw;
    return r.body["responseData"].value("id", int64_t{0});
  }

  std::string main_, rep_, disposition_;
  // Members are destroyed in reverse order, so keep each one declared after those it uses.
  db::PoolPtr pool_;
  std::shared_ptr<lapbul::TargetHolder> target_;
  std::unique_ptr<lapbul::LapbulService> service_;
  std::unique_ptr<lapbul::LapbulHandler> handler_;
  std::unique_ptr<http::Router> router_;
};

}  // namespace rovalt::testing
