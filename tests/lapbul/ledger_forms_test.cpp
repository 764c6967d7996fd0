// Forms 01, 02 and 01_1 from the month-end ledger on generated demo banks, for each ledger
// source: every office's position against that source read independently (the history's rows
// of the day, the day's snapshot, or the journals summed; the balances before the day's closing
// journal), "-/-" rows stored as absolute amounts, heads as signed class
// sums, running numbers from 1; Form 02's recap against class 4 less class 5 and Form 01's
// current-year profit; a rerun that changes nothing; and the failures that keep the table.
// Office "002" is renamed to core code "K02" everywhere, so offices are translated between the
// core's code and the report's `sandi_cabang`.
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "../common_services/bank_fixture.h"
#include "lapbul_fixture.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/forms_ledger.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/ledger_date.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

TEST(LedgerAccountList, Grammar) {
  struct Case {
    const char* list;
    const char* parsed;  // "+code -code" as the sum reads it
  };
  const Case cases[] = {
      {"101, -102;103", "+101 -102 +103"},
      {"101,;\r\n102", "+101 +102"},
      {"101\r\n102", "+101 +102"},
      {",;\r\n ;", ""},
      {"", ""},
      {"   -  102  ", "-102"},
      {"--102", "+102"},
      {"- -102", "+102"},
      {"101*", "+101"},
      {"101%", "+101"},
      {"101**%", "+101"},
      {"-", ""},
      {"10101;10102", "+10101 +10102"},
      {" 30402 ; -3040102 ", "+30402 -3040102"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const lapbul::AccountItem& a : lapbul::ParseAccountList(c.list))
      got += std::string(got.empty() ? "" : " ") + (a.sign < 0 ? "-" : "+") + a.code;
    EXPECT_EQ(got, c.parsed) << "[" << c.list << "]";
  }
}

// The Form 02 recap on small tables of its own: operating income with its deductions, the "42"
// and "52" positions that belong to operating figures, an office without heads, unrounded and
// rounded current-year profit, and "000" as the sum of the offices before it.
class LedgerRecap : public LapbulBank {
 protected:
  void SetUp() override {
    LapbulBank::SetUp();
    for (const char* t : {"r_lbi_2018_01", "r_lbi_2018_02"})
      Exec("CREATE TABLE `" + rep_ + "`.`" + t +
           "` (id INT AUTO_INCREMENT PRIMARY KEY, "
           "sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), jumlah DECIMAL(20,2), saldo_nomin "
           "DECIMAL(20,2))");
    auto rows = [&](const char* table, const std::string& office,
                    std::vector<std::pair<const char*, const char*>> pos) {
      for (const auto& [p, v] : pos)
        Exec("INSERT INTO `" + rep_ + "`.`" + table +
             "` (sandi_kantor, sandi_pos, jumlah) VALUES ('" + office + "', '" + p + "', " + v +
             ")");
    };
    const std::vector<std::pair<const char*, const char*>> heads = {
        {"4100000000", "0"}, {"4200000000", "0"}, {"5100000000", "0"},
        {"5200000000", "0"}, {"3104040100", "0"}, {"3104040200", "0"},
        {"3104040300", "0"}, {"3104040400", "0"}, {"3104040600", "0"}};
    for (const char* k : {"001", "000"}) {
      rows("r_lbi_2018_02", k, heads);
      rows("r_lbi_2018_02", k,
           {{"4101010100", "900"},
            {"4101030201", "100"},
            {"4201010000", "50"},
            {"4201020000", "30"},
            {"5101010000", "200"},
            {"5201020000", "40"},
            {"5299000000", "10"},
            {"5300000000", "5.5"}});
    }
    // Office 002 has no income heads, only the operating expense head and the profit lines.
    rows("r_lbi_2018_02", "002",
         {{"5101010000", "70"},
          {"5100000000", "0"},
          {"3104040100", "0"},
          {"3104040200", "0"},
          {"3104040300", "0"},
          {"3104040400", "0"},
          {"3104040600", "0"}});
    for (const char* k : {"000", "001", "002"}) rows("r_lbi_2018_01", k, {{"3105020000", "0"}});
  }
  std::string J(const std::string& form, const std::string& k, const std::string& pos,
                const std::string& col = "jumlah") {
    return Scalar("SELECT " + col + " FROM `" + rep_ + "`.`r_lbi_2018_" + form +
                  "` WHERE sandi_kantor = '" + k + "' AND sandi_pos = '" + pos + "'");
  }
};

TEST_F(LedgerRecap, OneOfficeThenTheList) {
  const std::string stem = lapbul::FormTableStem(rep_, "r");
  EXPECT_THROW(lapbul::FormTableStem(rep_, "r`x"), Error);
  db::Conn c = pool_->Acquire();
  Context ctx;
  EXPECT_THROW(lapbul::Lbi201802ComplexRekap(c, ctx, "x; DROP TABLE y", "001"), Error);
  for (const char* k : {"001", "002"}) lapbul::Lbi201802ComplexRekap(c, ctx, stem, k);
  // 900 + 100 + 30 less twice 100; 200 + 40; 4201020000 and 5201020000 stay out of the
  // non-operating figures.
  EXPECT_EQ(J("02", "001", "4100000000"), "830.00");
  EXPECT_EQ(J("02", "001", "4200000000"), "50.00");
  EXPECT_EQ(J("02", "001", "5100000000"), "240.00");
  EXPECT_EQ(J("02", "001", "5200000000"), "10.00");
  EXPECT_EQ(J("02", "001", "3104040300"), "630.00");
  EXPECT_EQ(J("02", "001", "3104040400"), "624.50");
  EXPECT_EQ(J("02", "001", "3104040600"), "624.50");
  EXPECT_EQ(J("01", "001", "3105020000"), "624.50");
  EXPECT_EQ(J("01", "001", "3105020000", "saldo_nomin"), "624.50");
  EXPECT_EQ(J("02", "002", "3104040100"), "-70.00");
  EXPECT_EQ(J("02", "002", "4100000000"), "<null>");
  lapbul::Lbi201802ComplexRekap(c, ctx, stem, "000");
  EXPECT_EQ(J("01", "000", "3105020000"), "554.50");
  EXPECT_EQ(J("02", "000", "5100000000"), "310.00");  // the offices' sum, not its own 240

  // The list: rounded profit; "000" the sums of the offices done before it.
  lapbul::RekapKonsolidasiLbi02(c, ctx, stem, {"002", "001", "000"});
  EXPECT_EQ(J("02", "001", "3104040400"), "625.00");
  EXPECT_EQ(J("02", "001", "3104040600"), "625.00");
  EXPECT_EQ(J("02", "002", "3104040400"), "-70.00");
  EXPECT_EQ(J("02", "000", "3104040100"), "520.00");
  EXPECT_EQ(J("02", "000", "3104040400"), "555.00");
  EXPECT_EQ(J("01", "000", "3105020000"), "555.00");

  // A stopped job ends the list before its next office.
  std::stop_source stop;
  stop.request_stop();
  Exec("UPDATE `" + rep_ + "`.`r_lbi_2018_02` SET jumlah = 0 WHERE sandi_pos = '3104040400'");
  EXPECT_THROW(lapbul::RekapKonsolidasiLbi02(c, Context(stop.get_token()), stem, {"001"}), Error);
  EXPECT_EQ(J("02", "001", "3104040400"), "0.00");
}

// The recap on rows held in memory against the statements on the tables, from the same rows:
// every Form 02 amount and Form 01's profits end alike, "000" of Form 01 summing an office that
// Form 02 does not have; a stopped job ends before an office.
TEST_F(LedgerRecap, RowsInMemoryEndAsTheStatementsLeaveTheTables) {
  for (const char* t : {"m_lbi_2018_01", "m_lbi_2018_02"})
    Exec("CREATE TABLE `" + rep_ + "`.`" + t + "` LIKE `" + rep_ + "`.`r" + (t + 1) + "`");
  Exec("INSERT INTO `" + rep_ + "`.`m_lbi_2018_01` SELECT * FROM `" + rep_ + "`.`r_lbi_2018_01`");
  for (const char* p : {"r", "m"})
    Exec("INSERT INTO `" + rep_ + "`.`" + p +
         "_lbi_2018_01` (sandi_kantor, sandi_pos, jumlah) VALUES ('003', '3105020000', 7)");
  db::Conn c = pool_->Acquire();
  std::vector<lapbul::RecapRow> rows;
  for (const db::Row& r :
       c.Query("SELECT sandi_kantor, sandi_pos, jumlah FROM `" + rep_ + "`.`r_lbi_2018_02` ORDER BY id")
           .rows) {
    service::Amount v = 0;
    ASSERT_EQ(service::ParseAmount(*r[2], v), service::AmountParse::kOk);
    rows.push_back({*r[0], *r[1], v});
  }
  Context ctx;
  const std::vector<std::string> order = {"001", "002", "000"};
  for (const std::string& k : order)
    lapbul::Lbi201802ComplexRekap(c, ctx, lapbul::FormTableStem(rep_, "r"), k);
  const auto profits = lapbul::Lbi201802ComplexRekapRows(ctx, rows, order);
  lapbul::CarryProfitsIntoForm01(c, ctx, lapbul::FormTableStem(rep_, "m"), profits);

  const db::ResultSet after =
      c.Query("SELECT jumlah FROM `" + rep_ + "`.`r_lbi_2018_02` ORDER BY id");
  ASSERT_EQ(after.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    service::Amount v = 0;
    ASSERT_EQ(service::ParseAmount(*after.rows[i][0], v), service::AmountParse::kOk);
    EXPECT_EQ(rows[i].jumlah, v) << rows[i].kantor << " " << rows[i].sandi_pos;
  }
  const std::string form01 = "SELECT sandi_kantor, sandi_pos, jumlah, saldo_nomin FROM `" + rep_;
  EXPECT_EQ(c.Query(form01 + "`.`m_lbi_2018_01` ORDER BY sandi_kantor, id").rows,
            c.Query(form01 + "`.`r_lbi_2018_01` ORDER BY sandi_kantor, id").rows);
  EXPECT_EQ(J("01", "000", "3105020000"), "561.50");  // 624.50 − 70 + 7
  EXPECT_EQ(J("01", "000", "3105020000", "saldo_nomin"), "561.50");

  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(lapbul::Lbi201802ComplexRekapRows(Context(stop.get_token()), rows, order), Error);
}

struct Shape {
  const char* name;
  int generation;
  const char* variant;  // "" for none
};

class LedgerForms : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    const Shape s = GetParam();
    bank_.LoadDemo(s.generation,
                   *s.variant ? std::vector<std::string>{s.variant} : std::vector<std::string>{});
    main_ = bank_.main();
    rep_ = main_ + "_pelaporan";
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + rep_);
    bank_.Exec("CREATE TABLE IF NOT EXISTS " + main_ + ".status_pelaporan " + kRegister);
    bank_.Exec("CREATE TABLE IF NOT EXISTS " + rep_ + ".status_pelaporan " + kRegister);
    // The core's own office code differs from the reporting code for one office.
    bank_.Exec("UPDATE " + bank_.M("app_kode_kantor") +
               " SET kode_kantor = 'K02' WHERE kode_kantor = '002'");
    bank_.Exec("UPDATE " + bank_.M("transaksi_master") +
               " SET kode_kantor = 'K02' WHERE kode_kantor = '002'");
    if (s.generation == 2)
      bank_.Exec("UPDATE " + bank_.M("acc_history") +
                 " SET kode_kantor = 'K02' WHERE kode_kantor = '002'");
    for (const char* day : {"251130", "251231"})
      if (Snapshot(day).size())
        bank_.Exec("UPDATE " + Snapshot(day) +
                   " SET kode_kantor = 'K02' WHERE kode_kantor = '002'");
    // A deduction with a balance: CKPN of 250,000.50 at office 001, booked on 15 December.
    const std::string id =
        bank_.One("SELECT MAX(trans_id) + 1 FROM " + bank_.M("transaksi_master"));
    const std::string did =
        bank_.One("SELECT MAX(detail_id) + 1 FROM " + bank_.M("transaksi_detail"));
    bank_.Exec("INSERT INTO " + bank_.M("transaksi_master") +
               " (trans_id, kode_kantor, kode_jurnal, tgl_trans, keterangan) VALUES (" + id +
               ", '001', 'UMM', '2025-12-15', 'CKPN')");
    bank_.Exec("INSERT INTO " + bank_.M("transaksi_detail") +
               " (detail_id, master_id, kode_perk, debet, kredit) VALUES (" + did + ", " + id +
               ", '505', 250000.50, 0), (" + did + " + 1, " + id + ", '10701', 0, 250000.50)");
    if (s.generation == 2) {
      for (const char* perk : {"10701", "505"})
        bank_.Exec(
            "INSERT INTO " + bank_.M("acc_history") +
                " (tanggal, kode_kantor, kode_perk, saldo_akhir) VALUES ('2025-12-31', '001', ?, "
                "250000.50) ON DUPLICATE KEY UPDATE saldo_akhir = saldo_akhir + 250000.50",
            {std::string(perk)});
    } else if (Snapshot("251231").size()) {
      for (const char* perk : {"10701", "505"})
        bank_.Exec("INSERT INTO " + Snapshot("251231") +
                       " (kode_kantor, kode_perk, saldo_akhir) VALUES ('001', ?, 250000.50) ON "
                       "DUPLICATE KEY UPDATE saldo_akhir = saldo_akhir + 250000.50",
                   {std::string(perk)});
    }

    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    acc_ = std::make_unique<service::AccService>(bank_.cfg(), bank_.pools(), *sysparam_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    target_ = std::make_shared<lapbul::TargetHolder>(pool_, main_);
    service_ = std::make_unique<lapbul::LapbulService>(target_);
    handler_ = std::make_unique<lapbul::LapbulHandler>(
        target_, *service_, [](const http::Request&) { return std::string("Administrator"); });
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    for (const char* bulan : {"11", "12"}) {
      const Reply r =
          Call("POST", "/api/lapbul/create-laporan",
               std::string(R"({"tahun":"2025","bulan":")") + bulan + R"(","jenis_pelaporan":"0"})");
      ASSERT_EQ(r.code(), "00") << r.raw;
    }
    // The report's own list for the deduction wins over the template's: it reads the balance
    // on the asset side, so the stored amount is its absolute value.
    for (const char* p : {"202511_0", "202512_0"})
      bank_.Exec("UPDATE " + F("01", p) +
                 " SET kode_perk = '-10701' WHERE sandi_pos = "
                 "'1104020000' AND IFNULL(sandi_kantor, '') IN ('', '000')");
  }
  void TearDown() override {
    router_.reset();
    hitung_.reset();
    worker_.reset();
    handler_.reset();
    service_.reset();
    target_.reset();
    pool_.reset();
  }

  std::string Snapshot(const std::string& yymmdd) {
    for (const std::string& db : {main_ + "_re", main_})
      if (bank_.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                      "TABLE_NAME = ?",
                      {db, "acc_" + yymmdd}) > 0)
        return db::QuoteIdent(db, "acc_" + yymmdd);
    return "";
  }
  std::string F(const std::string& form, const std::string& prefix = "202512_0") {
    return db::QuoteIdent(rep_, prefix + "_lbi_2018_" + form);
  }

  Reply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    http::Router* r = router_.get();
    return Bank::CallHandler([r](http::Request& q, http::Response& s) { r->Serve(q, s); }, method,
                             target, body);
  }
  Reply Start(const std::string& code, const std::string& periode, const std::string& prefix) {
    return Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                            "&prefixTable=" + prefix);
  }
  // Polls until the code's job has ended; a generous deadline, never a fixed sleep.
  json::OrderedJson Run(const std::string& code, const std::string& periode = "202512",
                        std::string prefix = "") {
    if (prefix.empty()) prefix = periode + "_0";
    const Reply r = Start(code, periode, prefix);
    EXPECT_EQ(r.raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    const auto until = std::chrono::steady_clock::now() + 240s;
    json::OrderedJson p;
    while (std::chrono::steady_clock::now() < until) {
      p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
      if (!worker_->IsRunning(code)) {
        p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
        const std::string s = p.value("status", "");
        if (s == "done" || s == "error" || s == "stopped") return p;
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no end for " << code << ": " << p.dump();
    return p;
  }
  std::string Checksum(const std::string& table) {
    return bank_.Query("CHECKSUM TABLE " + table).rows.at(0).at(1).value_or("<null>");
  }

  // The month-end ledger by the report's office code, in cents, "000" the whole bank, read
  // from the shape's own source: the history's rows of the day, the day's snapshot table, or
  // the journals summed; the balances before the day's closing journal in each case (the
  // history and the snapshot with that journal taken back out).
  std::map<std::pair<std::string, std::string>, int64_t> Ledger(const std::string& day) {
    const Shape s = GetParam();
    const std::string yymmdd = day.substr(2, 2) + day.substr(5, 2) + day.substr(8, 2);
    std::string table, where = "1 = 1";
    if (s.generation == 2) {
      table = bank_.M("acc_history");
      where = "h.tanggal = '" + day + "'";
    } else if (!*s.variant) {
      table = Snapshot(yymmdd);
    }
    std::map<std::pair<std::string, std::string>, int64_t> out;
    if (table.empty()) {
      AddJournals(out, "m.tgl_trans <= ? AND NOT (m.kode_jurnal = 'CLS' AND m.tgl_trans = ?)",
                  {day, day}, 1);
      return out;
    }
    AddRows(out, bank_.Query("SELECT k.sandi_cabang, h.kode_perk, SUM(ROUND(100 * h.saldo_akhir)) "
                             "FROM " + bank_.M("app_kode_kantor") + " k JOIN " + table +
                             " h ON h.kode_kantor = k.kode_kantor WHERE " + where +
                             " GROUP BY 1, 2"));
    AddJournals(out, "m.kode_jurnal = 'CLS' AND m.tgl_trans = ?", {day}, -1);
    return out;
  }
  // Adds the journal lines that `where` admits, on each account's own side (`side` -1: the
  // other side, to take them back out), by the report's office code.
  void AddJournals(std::map<std::pair<std::string, std::string>, int64_t>& out,
                   const std::string& where, const std::vector<db::Value>& args, int side) {
    AddRows(out, bank_.Query("SELECT k.sandi_cabang, d.kode_perk, SUM(ROUND(100 * " +
                                 std::to_string(side) +
                                 " * IF(p.d_or_k = 'D', d.debet - d.kredit, d.kredit - d.debet))) "
                                 "FROM " + bank_.M("transaksi_detail") + " d JOIN " +
                                 bank_.M("transaksi_master") + " m ON m.trans_id = d.master_id "
                                 "JOIN " + bank_.M("perkiraan") + " p ON p.kode_perk = d.kode_perk "
                                 "JOIN " + bank_.M("app_kode_kantor") +
                                 " k ON k.kode_kantor = m.kode_kantor WHERE " + where +
                                 " GROUP BY 1, 2",
                             args));
  }
  // Office, account, cents rows into `out`, each also under "000".
  static void AddRows(std::map<std::pair<std::string, std::string>, int64_t>& out,
                      const db::ResultSet& rs) {
    for (const db::Row& r : rs.rows) {
      const int64_t cents = std::stoll(*r[2]);
      out[{*r[0], *r[1]}] += cents;
      out[{"000", *r[1]}] += cents;
    }
  }
  static int64_t WholeOfCents(int64_t c) { return c >= 0 ? (c + 50) / 100 : -((-c + 50) / 100); }

  // Class 4 less class 5 of an office, position by position of Form 02's template, each
  // position in whole rupiah as the form stores it.
  int64_t YearResult(const std::map<std::pair<std::string, std::string>, int64_t>& ledger,
                     const std::string& office) {
    int64_t out = 0;
    for (const db::Row& r :
         bank_
             .Query("SELECT sandi_pos, kode_perk FROM " + bank_.M("lbi_2018_02") +
                    " WHERE IFNULL(kode_perk, '') <> ''")
             .rows) {
      int64_t cents = 0;
      for (const lapbul::AccountItem& a : lapbul::ParseAccountList(*r[1])) {
        auto it = ledger.find({office, a.code});
        if (it != ledger.end()) cents += a.sign * it->second;
      }
      out += ((*r[0])[0] == '4' ? 1 : -1) * WholeOfCents(cents);
    }
    return out;
  }

  Bank bank_;
  std::string main_, rep_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::unique_ptr<service::AccService> acc_;
  db::PoolPtr pool_;
  std::shared_ptr<lapbul::TargetHolder> target_;
  std::unique_ptr<lapbul::LapbulService> service_;
  std::unique_ptr<lapbul::LapbulHandler> handler_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
  std::unique_ptr<http::Router> router_;
};

TEST_P(LedgerForms, EveryOfficeFromTheLedgerThenTheRecapAndARerunThatChangesNothing) {
  json::OrderedJson p = Run("01");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("progress", 0), 100);
  EXPECT_EQ(p.value("message", ""), "✅ Form 01 (Neraca) selesai dihitung.");
  std::string logs;
  for (const auto& l : p["logs"]) logs += l.get<std::string>() + "\n";
  EXPECT_NE(logs.find("Preload saldo buku besar..."), std::string::npos) << logs;
  EXPECT_NE(logs.find("Cabang "), std::string::npos) << logs;

  // Positions of the template, the report's own list for the deduction.
  std::vector<std::tuple<std::string, std::string, std::string>> positions;
  for (const db::Row& r :
       bank_
           .Query("SELECT sandi_pos, deskripsi, kode_perk FROM " + bank_.M("lbi_2018_01") +
                  " WHERE IFNULL(sandi_kantor, '') IN ('', '000') ORDER BY id")
           .rows)
    positions.emplace_back(*r[0], *r[1],
                           *r[0] == "1104020000" ? std::string("-10701") : r[2].value_or(""));
  const auto ledger = Ledger("2025-12-31");
  std::vector<std::string> offices = {"000"};
  for (const db::Row& r :
       bank_
           .Query("SELECT DISTINCT sandi_cabang FROM " + bank_.M("app_kode_kantor") + " ORDER BY 1")
           .rows)
    offices.push_back(*r[0]);
  ASSERT_GE(offices.size(), 3u);
  ASSERT_NE(std::find(offices.begin(), offices.end(), "002"), offices.end());

  // Running numbers 1..N: "000" first, then the offices ascending, template order within.
  const db::ResultSet rows = bank_.Query(
      "SELECT id, sandi_kantor, sandi_pos, deskripsi, jumlah, "
      "saldo_real, flag_detail, saldo_nomin FROM " +
      F("01") + " ORDER BY id");
  ASSERT_EQ(rows.rows.size(), positions.size() * offices.size());
  bool branch_nonzero = false;
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    const db::Row& r = rows.rows[i];
    const std::string& office = offices[i / positions.size()];
    const auto& [pos, desc, list] = positions[i % positions.size()];
    SCOPED_TRACE(office + " " + pos);
    EXPECT_EQ(*r[0], std::to_string(i + 1));
    EXPECT_EQ(*r[1], office);
    EXPECT_EQ(*r[2], pos);
    EXPECT_EQ(*r[6], "D01");
    EXPECT_EQ(std::stod(*r[7]), 0);
    int64_t cents = 0;
    for (const lapbul::AccountItem& a : lapbul::ParseAccountList(list)) {
      auto it = ledger.find({office, a.code});
      if (it != ledger.end()) cents += a.sign * it->second;
    }
    const int64_t v = WholeOfCents(cents);
    EXPECT_EQ(std::stod(*r[5]), static_cast<double>(v)) << list;
    if (pos.substr(1) == "000000000") continue;  // heads below
    const bool deduction = desc.find("-/-") != std::string::npos;
    EXPECT_EQ(std::stod(*r[4]), static_cast<double>(deduction ? std::llabs(v) : v));
    if (office != "000" && v != 0) branch_nonzero = true;
  }
  EXPECT_TRUE(branch_nonzero);
  // The deduction: a negative value on its row, positive in jumlah, the 250,000.50 added to the
  // office's own allowance (whole rupiah, as the demo bank books it) rounded away.
  const int64_t own = ledger.at({"001", "10701"}) - 25000050;
  EXPECT_EQ(own % 100, 0);
  const std::string deducted = std::to_string(own / 100 + 250001) + ".00";
  EXPECT_EQ(bank_.One("SELECT CONCAT(jumlah, '/', saldo_real) FROM " + F("01") +
                      " WHERE sandi_kantor = '001' AND sandi_pos = '1104020000'"),
            deducted + "/-" + deducted);
  for (const std::string& office : offices)
    for (const char* digit : {"1", "2", "3"}) {
      SCOPED_TRACE(office + " head " + digit);
      const std::string head = std::string(digit) + "000000000";
      EXPECT_EQ(
          bank_.One("SELECT jumlah FROM " + F("01") + " WHERE sandi_kantor = ? AND sandi_pos = ?",
                    {office, head}),
          bank_.One("SELECT CAST(IFNULL(SUM(IF(deskripsi LIKE '%-/-%', -jumlah, jumlah)), 0) "
                    "AS DECIMAL(20,2)) FROM " +
                        F("01") +
                        " WHERE sandi_kantor = ? AND "
                        "sandi_pos LIKE ? AND sandi_pos <> ?",
                    {office, std::string(digit) + "%", head}));
    }

  // A rerun writes the same table.
  const std::string before = Checksum(F("01"));
  ASSERT_EQ(Run("01").value("status", ""), "done");
  EXPECT_EQ(Checksum(F("01")), before);

  // Then Form 02: the year's result of every office, the closing journal of 31 December
  // added back, in the recap and in Form 01's current-year profit; "000" the sums.
  p = Run("02");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 02 (Laba Rugi) selesai dihitung.");
  // Every class 4 and 5 account of the ledger is in one position of the template.
  std::set<std::string> listed;
  for (const db::Row& r : bank_.Query("SELECT kode_perk FROM " + bank_.M("lbi_2018_02")).rows)
    for (const lapbul::AccountItem& a : lapbul::ParseAccountList(r[0].value_or("")))
      listed.insert(a.code);
  for (const auto& [key, c] : ledger)
    if (key.second[0] == '4' || key.second[0] == '5') {
      EXPECT_TRUE(listed.count(key.second)) << key.second;
    }
  int64_t sum = 0;
  std::vector<std::string> last_000(offices.begin() + 1, offices.end());
  last_000.push_back("000");
  for (const std::string& office : last_000) {
    SCOPED_TRACE(office);
    const int64_t result = YearResult(ledger, office);
    if (office != "000") sum += result;
    const std::string want = std::to_string(office == "000" ? sum : result) + ".00";
    EXPECT_EQ(bank_.One("SELECT jumlah FROM " + F("02") +
                            " WHERE sandi_kantor = ? AND sandi_pos = '3104040400'",
                        {office}),
              want);
    EXPECT_EQ(bank_.One("SELECT jumlah FROM " + F("02") +
                            " WHERE sandi_kantor = ? AND sandi_pos = '3104040600'",
                        {office}),
              want);
    EXPECT_EQ(bank_.One("SELECT CONCAT(jumlah, '/', saldo_nomin) FROM " + F("01") +
                            " WHERE sandi_kantor = ? AND sandi_pos = '3105020000'",
                        {office}),
              want + "/" + want);
    if (office == "001") { EXPECT_NE(result, 0); }
  }
  // The recap runs on the rows before they are written; the one-office statements, run on a
  // copy whose rows are put back to their ledger values, leave both tables alike.
  for (const char* f : {"01", "02"}) {
    bank_.Exec("CREATE TABLE " + F(f, "cmp") + " LIKE " + F(f));
    bank_.Exec("INSERT INTO " + F(f, "cmp") + " SELECT * FROM " + F(f));
  }
  bank_.Exec("UPDATE " + F("02", "cmp") +
             " SET jumlah = IF(deskripsi LIKE '%-/-%' OR sandi_pos IN ('4101030201', "
             "'4101030202', '4101040000'), ABS(saldo_real), saldo_real)");
  bank_.Exec("UPDATE " + F("01", "cmp") +
             " SET jumlah = 0, saldo_nomin = 0 WHERE sandi_pos = '3105020000'");
  ASSERT_NE(Checksum(F("02", "cmp")), Checksum(F("02")));
  {
    db::Conn c = pool_->Acquire();
    const std::string stem = lapbul::FormTableStem(rep_, "cmp");
    for (const std::string& office : last_000)
      lapbul::Lbi201802ComplexRekap(c, Context(), stem, office);
  }
  for (const char* f : {"01", "02"}) EXPECT_EQ(Checksum(F(f, "cmp")), Checksum(F(f))) << f;
  EXPECT_EQ(
      bank_.One("SELECT jumlah FROM " + F("02") +
                " WHERE sandi_kantor = '000' AND sandi_pos "
                "= '4100000000'"),
      bank_.One("SELECT CAST(SUM(jumlah) AS DECIMAL(20,2)) FROM " + F("02") +
                " WHERE "
                "sandi_kantor = '000' AND sandi_pos LIKE '41%' AND sandi_pos <> '4100000000'"));
}

TEST_P(LedgerForms, NovemberResultAndForm011) {
  // November: no closing journal, the income of eleven months.
  ASSERT_EQ(Run("01", "202511").value("status", ""), "done");
  ASSERT_EQ(Run("02", "202511").value("status", ""), "done");
  const auto ledger = Ledger("2025-11-30");
  for (const std::string office : {"001", "002"}) {
    const int64_t result = YearResult(ledger, office);
    EXPECT_NE(result, 0) << office;
    const std::string want = std::to_string(result) + ".00";
    EXPECT_EQ(bank_.One("SELECT jumlah FROM " + F("02", "202511_0") +
                            " WHERE sandi_kantor = ? AND sandi_pos = '3104040400'",
                        {office}),
              want)
        << office;
    EXPECT_EQ(bank_.One("SELECT jumlah FROM " + F("01", "202511_0") +
                            " WHERE sandi_kantor = ? AND sandi_pos = '3105020000'",
                        {office}),
              want)
        << office;
  }
  // Form 01_1 has no saldo_real column: it writes the rest, "000" first.
  const json::OrderedJson p = Run("011");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 01_1 selesai dihitung.");
  EXPECT_EQ(
      bank_.One("SELECT CONCAT(MIN(id), '/', sandi_kantor) FROM " + F("01_1") + " WHERE id = 1"),
      "1/000");
  EXPECT_GT(bank_.Count("SELECT COUNT(DISTINCT sandi_kantor) FROM " + F("01_1")), 2);
  // "01_1" runs the same calculator under the same lock.
  const json::OrderedJson q = Run("01_1");
  EXPECT_EQ(q.value("status", ""), "done") << q.dump();
}

TEST_P(LedgerForms, AFailedLedgerEndsErrorAndKeepsTheForm) {
  ASSERT_EQ(Run("01").value("status", ""), "done");
  const std::string before = Checksum(F("01"));
  // Bad input is refused, or ends the job, before Form 01 is touched.
  Reply r = Start("01", "202512", "2025%6012_0");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.raw, "{\"message\":\"prefixTable tidak valid\",\"success\":false}\n");
  r = Start("01", "202512", "209901_0");
  EXPECT_EQ(r.raw,
            "{\"message\":\"⚠️ Laporan LAPBUL dengan prefix 209901_0 tidak ditemukan.\","
            "\"success\":false}\n");
  const json::OrderedJson bad = Run("01", "202513", "202512_0");
  EXPECT_EQ(bad.value("status", ""), "error");
  EXPECT_EQ(bad.value("message", ""), "❌ Error: format periode tidak valid: 202513");
  EXPECT_EQ(Checksum(F("01")), before);
  // A fresh cache, so the day is read again.
  acc_ = std::make_unique<service::AccService>(bank_.cfg(), bank_.pools(), *sysparam_);
  worker_->SetServices(acc_.get(), sysparam_.get());
  const Shape s = GetParam();
  if (s.generation == 2) {
    bank_.Exec("DELETE FROM " + bank_.M("acc_history") + " WHERE tanggal = '2025-12-31'");
    const json::OrderedJson p = Run("01");
    EXPECT_EQ(p.value("status", ""), "error");
    EXPECT_EQ(p.value("message", ""), "❌ Error: saldo buku besar tanggal 2025-12-31 kosong");
  } else if (Snapshot("251231").size()) {
    bank_.Exec("DROP TABLE " + Snapshot("251231"));
    const json::OrderedJson p = Run("01");
    EXPECT_EQ(p.value("status", ""), "error");
    EXPECT_NE(p.value("message", "").find("2025-12-31"), std::string::npos) << p.dump();
  } else {
    const json::OrderedJson p = Run("01", "202513", "202512_0");
    EXPECT_EQ(p.value("status", ""), "error");
    EXPECT_EQ(p.value("message", ""), "❌ Error: format periode tidak valid: 202513");
  }
  EXPECT_EQ(Checksum(F("01")), before);
}

TEST_P(LedgerForms, AStopCutsTheWaitForALockedLedgerAndKeepsTheForm) {
  ASSERT_EQ(Run("01").value("status", ""), "done");
  const std::string before = Checksum(F("01"));
  acc_ = std::make_unique<service::AccService>(bank_.cfg(), bank_.pools(), *sysparam_);
  worker_->SetServices(acc_.get(), sysparam_.get());
  const Shape s = GetParam();
  const std::string locked = s.generation == 2           ? bank_.M("acc_history")
                             : Snapshot("251231").size() ? Snapshot("251231")
                                                         : bank_.M("transaksi_detail");
  db::Conn holder = pool_->Acquire();
  holder.Exec("LOCK TABLES " + locked + " WRITE");
  ASSERT_TRUE(Start("01", "202512", "202512_0").body.value("success", false));
  // Only this bank's wait: other tests of the run may be waiting on locks of their own.
  auto waiting = [&] {
    return bank_.Count(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE "
        "'Waiting for table%' AND INFO LIKE '%SELECT 1 FROM " + locked + " LIMIT 0%'");
  };
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (waiting() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_GT(waiting(), 0);
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/01/stop").raw,
            "{\"message\":\"Worker Form 01 dihentikan.\",\"success\":true}\n");
  json::OrderedJson p;
  while (std::chrono::steady_clock::now() < until) {
    p = Call("GET", "/api/lapbul/hitung/01/progress").body;
    if (p.value("message", "") == "🛑 Proses dihentikan") break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(p.value("status", ""), "stopped") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🛑 Proses dihentikan");
  EXPECT_EQ(waiting(), 0);
  holder.Exec("UNLOCK TABLES");
  EXPECT_EQ(Checksum(F("01")), before);
  // Unlocked, a restart ends by itself and writes the same form.
  EXPECT_EQ(Run("01").value("status", ""), "done");
  EXPECT_EQ(Checksum(F("01")), before);
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

INSTANTIATE_TEST_SUITE_P(LedgerSources, LedgerForms,
                         ::testing::Values(Shape{"history", 2, ""}, Shape{"journal", 1, "jurnal"},
                                           Shape{"snapshot", 1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovalt::testing
