// The plan's workbook and narrative routes on the real server over a generated bank: a workbook
// goes out and comes back without losing a figure, a refused value leaves every table as it was,
// a sheet changes only the columns it carries, and the narrative proposals are stored without
// touching the items they do not cover.

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modules/rbb/rbb_exchange.h"
#include "pkg/utils/file_util.h"
#include "rbb_server.h"
#include "workbook_io.h"

namespace rovalt::testing {
namespace {

// Sends workbooks and narrative requests to a running test server, then reads the plan's tables
// directly to see what was stored. The fixture builds plan 202612_0 once and the tests share it,
// so what one test writes is still there for the next. Content and FirstDiff judge a round trip,
// Checksums a refused import and Scalar a single cell. The codes in this set are totals of form
// 0310 that follow from other rows, so tests do not pick them for editing and allow them to
// change.
const std::set<std::string> kTotals0310 = {"3105020000", "1000000000", "2000000000", "3000000000",
                                           "4000000000"};

// Test order matters here: the round trip counts 7 rows in form 0200, and the narrative test later
// stores 20 there. A new test that writes to the shared plan belongs after those that rely on its
// first state, or needs a plan of its own.
class RbbExchange : public RbbSuite {
 protected:
  static constexpr const char* kPlan = "202612_0";
  // The CR LF pair and the tab are deliberate: an XML parser turns a raw CR LF into a plain LF, so
  // the pair survives a workbook only if it is escaped on the way out and restored on the way in.
  static constexpr std::string_view kVision = "Menjadi BPR pilihan UMKM\r\n1. Tumbuh sehat\t2026";

  // The plan with amounts that have fractions, a few credit rows and a footer, its totals right.
  void SetUp() override {
    RbbSuite::SetUp();
    // The register row marks the plan as built. Later tests stop here, so amounts changed by an
    // earlier test are not reset.
    if (Scalar("SELECT COUNT(*) FROM status_pelaporan WHERE prefix_table = ?", {db::V(kPlan)}) != "0")
      return;
    // Year 2026 with "bulan" 0 is stored under 202612_0, the prefix in kPlan; the narrative test
    // sends month 6 and gets 202606_0.
    auto r = Send("POST", "/api/rbb/create-laporan", R"({"tahun":2026,"bulan":0,"modal_inti":0})");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    // Amounts grow with the row id, so a swapped row or column shows up as a difference: id 3 gets
    // 3000.25, 3300.5, 3600, 3900.75, 4200 and 4500.3.
    for (const char* m : {"rbb_0310", "rbb_0320"})
      host_->pool->Exec("UPDATE " + Tab(m) +
                        " SET saldo_nov = id * 1000 + 0.25, proyeksi_des_prev = id * 1100 + 0.5, "
                        "proyeksi_jun = id * 1200, proyeksi_des = id * 1300 + 0.75, "
                        "proyeksi_des_next1 = id * 1400, proyeksi_des_next2 = id * 1500.1");
    // Emptying the credit form first leaves exactly the two rows inserted next, one with a sector
    // code that has a label and one without. The round trip relies on both their number and their
    // order.
    host_->pool->Exec("DELETE FROM " + Tab("rbb_0610"));
    host_->pool->Exec("INSERT INTO " + Tab("rbb_0610") +
                      " (flag_detail, sandi, sektor_ekonomi, baki_debet_nov, baki_debet_des_prev, "
                      "proyeksi_jun, proyeksi_des) VALUES ('D01', '061010000000', '011110', "
                      "1500000.5, 1600000, 1700000, 1800000.25), ('D01', '061020000000', '999999', "
                      "10, 20, 30, 40)");
    host_->pool->Exec("INSERT INTO " + Tab("rbb_footer") +
                      " (kode_form, flag_footer, alasan) VALUES ('0310', 'F01', 'Pertumbuhan wajar'), "
                      "('0610', 'F02', 'Fokus UMKM')");
    // A text of several lines with a tab, as staff paste one from a document.
    host_->pool->Exec("UPDATE " + Tab("rbb_0100") + " SET uraian = ? WHERE sandi = '0111'",
                      {std::string(kVision)});
    // Amounts made from ids do not add up to the totals. Without this recalculation the stored
    // totals would be wrong, and importing an unchanged workbook could not be expected to leave
    // the plan as it was.
    auto calc = Send("POST", "/api/rbb/recalculate", R"({"prefixTable":"202612_0"})");
    ASSERT_TRUE(calc && calc->status == 200 && Body(calc).value("success", false))
        << (calc ? calc->body : "no reply");
  }
  std::string Tab(const std::string& master) const { return Rep(std::string(kPlan) + "_" + master); }

  // Every stored value of the plan's tables but the ids (a replaced form gets new ones), by
  // table, each row in id order.
  std::map<std::string, std::vector<std::string>> Content() {
    std::map<std::string, std::vector<std::string>> out;
    // A bare underscore in LIKE matches any character, so each one is escaped; the doubled
    // backslash is the C++ spelling of a single one.
    auto tables = host_->pool->Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME LIKE '202612\\_0\\_rbb\\_%'",
        {host_->Rep()});
    for (const auto& t : tables.rows) {
      auto rs = host_->pool->Query("SELECT * FROM " + Rep(*t[0]) + " ORDER BY id");
      for (const auto& row : rs.rows) {
        std::string line;
        // The column name stands before each value, so equal values in swapped columns still
        // differ, and NULL is kept apart from an empty text. The closing bar lets a search for
        // "sandi=<code>|" match that code and not a longer one.
        for (size_t c = 0; c < row.size(); ++c)
          if (rs.columns[c].name != "id") line += rs.columns[c].name + "=" + row[c].value_or("<null>") + "|";
        // The map entry is created by the first row, so an empty table has none; a table that
        // loses its rows is then reported by FirstDiff as missing.
        out[*t[0]].push_back(line);
      }
    }
    return out;
  }
  // The first row where two contents differ, "" when they are equal.
  static std::string FirstDiff(const std::map<std::string, std::vector<std::string>>& a,
                               const std::map<std::string, std::vector<std::string>>& b) {
    // Walks the tables of the first content. A table found only in the second is caught at the end
    // by the differing counts.
    for (const auto& [table, rows] : a) {
      auto it = b.find(table);
      if (it == b.end()) return table + " missing";
      for (size_t i = 0; i < std::max(rows.size(), it->second.size()); ++i) {
        const std::string x = i < rows.size() ? rows[i] : "<none>";
        const std::string y = i < it->second.size() ? it->second[i] : "<none>";
        if (x != y) return table + " row " + std::to_string(i) + ": " + x + " / " + y;
      }
    }
    return a.size() == b.size() ? "" : "table count";
  }
  // The check does not stop the test: after a wrong status the reply's body is still returned, and
  // without a reply the empty string.
  std::string Export(const std::string& query = "prefixTable=202612_0&kodeLaporan=RBBPRK27") {
    auto r = Send("GET", "/api/rbb/export-excel?" + query);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    return r ? r->body : "";
  }
  // A refused workbook is expected to answer with status 200 as well; the outcome is in "success"
  // and "error" of the returned JSON, which the caller has to check.
  json::Json Import(const std::string& bytes, const std::string& prefix = kPlan) {
    const json::Json body = {{"file_base64", Base64(bytes)}, {"filename", "rencana.xlsx"},
                             {"prefixTable", prefix}};
    auto r = Send("POST", "/api/rbb/import-excel", body.dump());
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    return Body(r);
  }
};

// Three stages on one export: check its layout, import the same bytes and find nothing changed,
// then edit one amount, import again and find changes just where they may be.
TEST_F(RbbExchange, WorkbookRoundTripKeepsEveryStoredValue) {
  auto r = Send("GET", "/api/rbb/export-excel?prefixTable=202612_0&kodeLaporan=RBBPRK27");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  EXPECT_EQ(r->get_header_value("Content-Disposition"),
            "attachment; filename=\"Template_RBBPRK27_202612.xlsx\"");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  const std::vector<Sheet> book = ReadBook(r->body);
  std::vector<std::string> names;
  for (const Sheet& sheet : book) names.push_back(sheet.name);
  const std::vector<std::string> want = {
      "Header",   "RBB.0100", "RBB.0200", "RBB.0310", "RBB.0320", "RBB.0330",
      "RBB.0400", "RBB.0500", "RBB.0610", "RBB.0620", "RBB.0630", "RBB.0700",
      "RBB.0810", "RBB.0821", "RBB.0822", "RBB.0823", "RBB.0900", "RBB.1000"};
  EXPECT_EQ(names, want);
  // Title, identity, labels, markers, then the rows (the reader skips the empty row 3).
  const auto& s0310 = book[3].rows;
  ASSERT_GT(s0310.size(), 5u);
  EXPECT_EQ(s0310.at(0).at(0), "Form 0310 - Proyeksi Laporan Posisi Keuangan");
  EXPECT_EQ(s0310.at(1).at(0), "Kode Laporan: RBBPRK27 | Periode: 202612 | Modal Inti: Rp 0");
  const std::vector<std::string> labels = {"Flag", "Pos-Pos", "+/-", "Sandi", "Nov (X-1)",
                                           "Des (X-1)", "Jun (X)", "Des (X)", "Des (X+1)",
                                           "Des (X+2)"};
  EXPECT_EQ(s0310.at(2), labels);
  EXPECT_EQ(s0310.at(3).at(0), "Kolom 1");
  EXPECT_EQ(s0310.at(3).at(3), "Kolom 2");
  EXPECT_EQ(s0310.at(3).at(9), "Kolom 8");
  const auto& s0100 = book[1].rows;
  ASSERT_GT(s0100.size(), 4u);
  EXPECT_EQ(s0100.at(2).at(2), "Komponen");
  EXPECT_EQ(s0100.at(4).at(2), "Visi BPR");
  const auto& s0610 = book[8].rows;
  ASSERT_GT(s0610.size(), 5u);
  // The export shows the sector code with its label, and the import has to cut it back to 011110,
  // or the comparison below would find a changed value. Data starts at index 4, after title,
  // identity, labels and markers.
  EXPECT_EQ(s0610.at(4).at(2), "011110 - PERTANIAN JAGUNG");
  EXPECT_EQ(s0610.at(5).at(2), "999999");

  // Taken once and used twice: as the expected state after the unchanged import and as the
  // baseline for the edited one.
  auto before = Content();
  json::Json same = Import(r->body);
  EXPECT_TRUE(same.value("success", false)) << same.dump();
  // rfind with position 0 tests for a prefix. The total row count that follows it in the message
  // is left open; the counts by form are checked next.
  EXPECT_EQ(same.value("message", "").rfind("Berhasil mengimpor ", 0), 0u) << same.dump();
  EXPECT_NE(same.value("message", "").find(" baris data dari rencana.xlsx ke formulir: 0100(10), "
                                           "0200(7), 0310(55), 0320(97), 0330(17), 0400(75), "
                                           "0500(2), 0610(2), 0620(7), 0630(5)"),
            std::string::npos)
      << same.dump();
  // The default of -1 keeps a form missing from the reply apart from one imported with 0 rows.
  EXPECT_EQ(same["data"].value("0700", -1), 0);
  EXPECT_EQ(FirstDiff(Content(), before), "") << "an unchanged workbook changed the plan";
  EXPECT_EQ(Scalar("SELECT uraian FROM " + Tab("rbb_0100") + " WHERE sandi = '0111'"), kVision);
  // The text files made after the import carry the text, never the workbook's escapes.
  {
    auto gen = Send("POST", "/api/rbb/generate-txt-folder",
                    R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27","jenisLaporan":"0","modalInti":0})");
    ASSERT_TRUE(gen && gen->status == 200) << (gen ? gen->body : "no reply");
    auto zip = utils::ZipReader::FromFile(Body(gen)["data"]["zipPath"].get<std::string>());
    size_t texts = 0;
    for (size_t i = 0; i < zip.entries().size(); ++i) {
      if (!zip.entries()[i].name.ends_with(".txt")) continue;
      ++texts;
      const std::string f = zip.Read(i);
      EXPECT_EQ(f.find("_x000"), std::string::npos) << zip.entries()[i].name;
      if (zip.entries()[i].name.find("-0100-") != std::string::npos) {
        EXPECT_NE(f.find("Menjadi BPR pilihan UMKM"), std::string::npos) << f.substr(0, 400);
      }
    }
    // One text for each form: the workbook has 18 sheets, and the Header sheet is not a form.
    EXPECT_EQ(texts, 17u);
  }

  // One amount typed in: that cell and nothing else the import writes changes.
  std::vector<Sheet> edited = book;
  auto& sheet = edited[3].rows;
  std::string sandi;
  // Starts below the four heading rows and stops at the first detail row that is not a total,
  // because a figure typed into a total would be calculated over. Index 6 is "Jun (X)", stored as
  // proyeksi_jun; the size check comes first because rows can be short.
  for (size_t row = 4; row < sheet.size() && sandi.empty(); ++row)
    if (sheet[row].size() > 6 && sheet[row][0] == "D01" && !kTotals0310.count(sheet[row][3])) {
      sandi = sheet[row][3];
      sheet[row][6] = "1234.56";
    }
  ASSERT_FALSE(sandi.empty());
  json::Json changed = Import(WriteBook(edited));
  EXPECT_TRUE(changed.value("success", false)) << changed.dump();
  EXPECT_EQ(Scalar("SELECT proyeksi_jun FROM " + Tab("rbb_0310") + " WHERE sandi = ?", {sandi}),
            "1234.56");
  auto after = Content();
  for (auto& [table, rows] : after) {
    if (table.ends_with("rbb_0400")) continue;  // ratios follow the balance sheet
    if (!table.ends_with("rbb_0310")) {
      // Wrapping a single table in two small maps lets FirstDiff name the row that differs.
      EXPECT_EQ(FirstDiff({{table, rows}}, {{table, before[table]}}), "");
      continue;
    }
    ASSERT_EQ(rows.size(), before[table].size());
    // Rows are paired by position, which works because Content orders by id and the import has to
    // keep the rows in sheet order even where they get new ids.
    for (size_t i = 0; i < rows.size(); ++i) {
      // The edited row and the totals may change; each other row of the form must match its
      // earlier text exactly.
      bool derived = rows[i].find("sandi=" + sandi + "|") != std::string::npos;
      for (const std::string& t : kTotals0310)
        derived = derived || rows[i].find("sandi=" + t + "|") != std::string::npos;
      if (!derived) { EXPECT_EQ(rows[i], before[table][i]); }
    }
  }
}

TEST_F(RbbExchange, RefusedRowRollsTheWholeWorkbookBack) {
  // This sheet has no bad value and comes first. If each form were stored on its own, its 99 would
  // remain after the second sheet fails and the checksums would differ.
  const Sheet s0310 = {"RBB.0310", {{"Kolom 1", "Kolom 2", "Kolom 5"}, {"D01", "1101000000", "99"}}};
  // The refused value, 300 characters long, follows a good row, so a form stored halfway would
  // show as well.
  const Sheet s0610 = {"RBB.0610",
                       {{"Kolom 1", "Kolom 2", "Kolom 3", "Kolom 4"},
                        {"D01", "061010000000", "011110", "5"},
                        {"D01", std::string(300, '7'), "011110", "6"}}};
  const auto before = Checksums("202612_0_");
  json::Json r = Import(WriteBook({s0310, s0610}));
  EXPECT_FALSE(r.value("success", true)) << r.dump();
  // The message counts sheet rows from 1 with the marker row included, so the second data row is
  // "baris 3".
  EXPECT_EQ(r.value("error", ""), "gagal mengimpor Form 0610 baris 3: nilai kolom sandi terlalu panjang");
  EXPECT_EQ(Checksums("202612_0_"), before);
}

TEST_F(RbbExchange, SheetChangesOnlyTheColumnsItCarries) {
  // Totals are left out, the same codes as in kTotals0310: a recalculated total could change in
  // columns the sheet does not carry, and the test would blame the import for it.
  auto rows = host_->pool->Query("SELECT sandi, saldo_nov, proyeksi_des FROM " + Tab("rbb_0310") +
                                 " WHERE sandi NOT IN ('3105020000', '1000000000', '2000000000', "
                                 "'3000000000', '4000000000') ORDER BY id LIMIT 1");
  ASSERT_EQ(rows.rows.size(), 1u);
  const std::string sandi = *rows.rows[0][0];
  // Labels of the regulator's template in place of markers; no Nov column.
  const Sheet sheet = {"0310", {{"Flag", "Sandi", "Jun (X)"}, {"D01", sandi, "777"}}};
  json::Json r = Import(WriteBook({sheet}));
  EXPECT_TRUE(r.value("success", false)) << r.dump();
  EXPECT_EQ(r["data"].value("0310", -1), 1);
  auto now = host_->pool->Query("SELECT saldo_nov, proyeksi_des, proyeksi_jun FROM " +
                                Tab("rbb_0310") + " WHERE sandi = ?",
                                {sandi});
  // Both sides are the database's own text for the amount, so even a change in the last decimal
  // shows. The missing columns must keep their old figures and not become zero or NULL.
  EXPECT_EQ(now.rows[0][0], rows.rows[0][1]);
  EXPECT_EQ(now.rows[0][1], rows.rows[0][2]);
  EXPECT_EQ(now.rows[0][2], "777.00");
}

TEST_F(RbbExchange, HeaderAndColumnsFollowTheRegister) {
  // "0" comes last on purpose: it is the kind a new plan gets by default, so the register row ends
  // as it began.
  const std::pair<const char*, const char*> kinds[] = {
      {"1", "Koreksi LJK"}, {"2", "Koreksi OJK"}, {"0", "Rutin"}};
  for (const auto& [kind, text] : kinds) {
    host_->pool->Exec("UPDATE status_pelaporan SET jenis_pelaporan = ? WHERE prefix_table = ?",
                      {db::V(kind), db::V(kPlan)});
    const std::vector<Sheet> book = ReadBook(Export());
    ASSERT_FALSE(book.empty());
    const auto& header = book[0].rows;  // labels and values; the empty first row is skipped
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header.at(0).at(5), "Penyampaian Laporan");
    EXPECT_EQ(header.at(1).at(5), text) << kind;
    EXPECT_EQ(header.at(1).at(1), "2026-12-31");
  }
  // X+1 and X+2 of the balance sheet are shown for a known capital of 50 bn and more, or an
  // unknown one (0); a smaller capital leaves them blank.
  host_->pool->Exec("UPDATE " + Tab("rbb_0310") + " SET proyeksi_des_next1 = 5, proyeksi_des_next2 = 6");
  // The register keeps the letter number and the capital in one field, split by a bar; here the
  // number is empty. The first two cases sit on either side of the limit, which itself counts as
  // large enough. The empty text comes last and leaves the register without a capital for later
  // tests.
  const std::pair<const char*, bool> capitals[] = {
      {"|49999999999", false}, {"|50000000000", true}, {"", true}};
  for (const auto& [no_surat, shown] : capitals) {
    host_->pool->Exec("UPDATE status_pelaporan SET no_surat = ? WHERE prefix_table = ?",
                      {db::V(no_surat), db::V(kPlan)});
    const std::vector<Sheet> book = ReadBook(Export());
    ASSERT_GT(book.size(), 3u);
    const auto& rows = book[3].rows;
    ASSERT_GT(rows.size(), 4u);
    const auto& first = rows[4];
    // Hidden figures must leave the row without these cells: a row of fewer than ten cells reads
    // as "", while two empty cells would read as "/" and fail.
    EXPECT_EQ(first.size() > 9 ? first[8] + "/" + first[9] : "", shown ? "5/6" : "") << no_surat;
  }
  // No prefix, a prefix with a forbidden character, and a period that decodes to "../x": each must
  // be refused with 400 before a workbook is made.
  const std::pair<const char*, int> refused[] = {
      {"/api/rbb/export-excel", 400}, {"/api/rbb/export-excel?prefixTable=a;b", 400},
      {"/api/rbb/export-excel?prefixTable=202612_0&periode=..%2Fx", 400}};
  for (const auto& [path, status] : refused) {
    auto r = Send("GET", path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << path << " " << r->body;
  }
  // This route answers in plain text with a closing line feed, unlike the import route, which
  // gives the same message in a JSON "error" field.
  EXPECT_EQ(Send("GET", "/api/rbb/export-excel")->body, "prefixTable wajib disertakan\n");
}

TEST_F(RbbExchange, FailedBuildOrUnreadableUploadIsReportedNotSent) {
  // A plan of its own, because the broken form table would spoil the shared one for other tests.
  auto plan = Send("POST", "/api/rbb/create-laporan", R"({"tahun":2027,"bulan":0})");
  ASSERT_TRUE(plan && plan->status == 200) << (plan ? plan->body : "");
  // A form table the server can no longer read: a view over a table that is gone.
  const std::string gone = Rep("rbb_exchange_gone");
  // The order matters: the form table goes first to free its name, the view needs an existing
  // table when it is created, and dropping that table afterwards leaves a view that is still
  // listed but fails when read.
  host_->pool->Exec("DROP TABLE " + Rep("202712_0_rbb_0620"));
  host_->pool->Exec("CREATE TABLE " + gone + " (id INT)");
  host_->pool->Exec("CREATE VIEW " + Rep("202712_0_rbb_0620") + " AS SELECT * FROM " + gone);
  host_->pool->Exec("DROP TABLE " + gone);
  auto r = Send("GET", "/api/rbb/export-excel?prefixTable=202712_0");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body.rfind("gagal membuat file Excel: form 0620 tidak terbaca", 0), 0u) << r->body;
  // An error must not look like a download; with this header a browser would save the message as
  // if it were the workbook.
  EXPECT_TRUE(r->get_header_value("Content-Disposition").empty());

  // A file that is no workbook is a result the import reports in its JSON, while the missing
  // prefix below is a bad request with status 400.
  json::Json junk = Import("bukan workbook");
  EXPECT_FALSE(junk.value("success", true));
  EXPECT_EQ(junk.value("error", "").rfind("gagal membaca file Excel: ", 0), 0u) << junk.dump();
  auto none = Send("POST", "/api/rbb/import-excel", R"({"file_base64":"QUJD"})");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  EXPECT_EQ(Body(none).value("error", ""), "prefixTable wajib disertakan");
}

TEST_F(RbbExchange, NarrativesProposeAndStoreWithoutTouchingOtherItems) {
  auto r = Send("POST", "/api/rbb/generate-narrative", R"({"prefixTable":"202612_0","formCode":"0200"})");
  ASSERT_TRUE(r && r->status == 200);
  json::Json gen = Body(r);
  // The request names no style, so the reply has to state the one used by default.
  EXPECT_EQ(gen.value("gaya", ""), "moderat");
  ASSERT_EQ(gen["suggestions"].size(), 7u) << gen.dump();
  size_t paragraphs = 0;
  // Each suggestion holds a list of paragraphs. The 7 items add up to 20, the same number of rows
  // that storing them reports further down.
  for (const auto& s : gen["suggestions"]) paragraphs += s["uraian"].size();
  EXPECT_EQ(paragraphs, 20u);
  EXPECT_EQ(gen["suggestions"][0].value("sandi", ""), "0210");
  EXPECT_TRUE(gen.contains("summary"));

  const struct {
    const char* form;
    size_t items, paragraphs;
  } forms[] = {{"0100", 10, 20}, {"0500", 2, 5}, {"reb_0200", 9, 9}};
  for (const auto& f : forms) {
    json::Json g = Body(Send("POST", "/api/rbb/generate-narrative",
                             std::string(R"({"prefixTable":"202612_0","gaya":"konservatif","formCode":")") +
                                 f.form + "\"}"));
    EXPECT_EQ(g.value("gaya", ""), "konservatif");
    ASSERT_EQ(g["suggestions"].size(), f.items) << f.form;
    size_t n = 0;
    for (const auto& s : g["suggestions"]) n += s["uraian"].size();
    EXPECT_EQ(n, f.paragraphs) << f.form;
  }
  auto stored = Body(Send("POST", "/api/rbb/apply-smart-narrative",
                          R"({"prefixTable":"202612_0","formCode":"0200"})"));
  EXPECT_EQ(stored.value("savedRows", 0), 20) << stored.dump();
  EXPECT_EQ(stored.value("message", ""),
            "Berhasil men-generate & menyimpan 20 poin narasi cerdas ke database");
  // An item with three paragraphs becomes three rows under the same code.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Tab("rbb_0200") + " WHERE sandi = '0210'"), "3");

  auto bad = Body(Send("POST", "/api/rbb/generate-narrative",
                       R"({"prefixTable":"202612_0","formCode":"REB_0200"})"));
  // The form code is matched by exact case: "reb_0200" is accepted above, "REB_0200" is not.
  EXPECT_FALSE(bad.value("success", true));
  EXPECT_EQ(bad.value("error", ""), "form REB_0200 belum didukung generator narasi cerdas");

  auto reb = Send("POST", "/api/rbb/create-laporan", R"({"tahun":2026,"bulan":6,"kodeLaporan":"REBPRK27"})");
  ASSERT_TRUE(reb && reb->status == 200) << (reb ? reb->body : "");
  const std::string t = Rep("202606_0_reb_0200");
  // Typed into an item the generator does not cover. It must survive first the stored narrative
  // and then the export and import.
  host_->pool->Exec("UPDATE " + t + " SET uraian = 'Pembukaan layanan baru' WHERE sandi = '0107'");
  auto applied = Body(Send("POST", "/api/rbb/apply-smart-narrative",
                           R"({"prefixTable":"202606_0","formCode":"reb_0200","gaya":"ekspansif"})"));
  EXPECT_TRUE(applied.value("success", false)) << applied.dump();
  EXPECT_EQ(applied.value("savedRows", 0), 9);
  EXPECT_EQ(Scalar("SELECT uraian FROM " + t + " WHERE sandi = '0107'"), "Pembukaan layanan baru");
  // A count of 1 shows that the generated text replaced the item's row instead of adding a second
  // one.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + t + " WHERE sandi = '0101'"), "1");
  // The realisation report's workbook: its one narrative form, back without losing the typed row.
  auto out = Send("GET", "/api/rbb/export-excel?prefixTable=202606_0");
  ASSERT_TRUE(out && out->status == 200) << (out ? out->body : "");
  EXPECT_EQ(out->get_header_value("Content-Disposition"),
            "attachment; filename=\"Template_REBPRK27_202606.xlsx\"");
  const std::vector<Sheet> book = ReadBook(out->body);
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[1].name, "REB.0200");
  const std::vector<std::string> identity = {"Sandi LJK",  "Periode Data",
                                             "Nama Laporan", "Kode Laporan",
                                             "Penyampaian Laporan", "Modal Inti", "Nomor Surat"};
  EXPECT_EQ(book[0].rows.at(0), identity);
  EXPECT_EQ(book[0].rows.at(1).at(1), "2026-06-30");
  EXPECT_EQ(book[0].rows.at(1).at(4), "Rutin");
  EXPECT_EQ(book[0].rows.at(1).at(5), "0");
  json::Json back = Import(out->body, "202606_0");
  EXPECT_TRUE(back.value("success", false)) << back.dump();
  EXPECT_EQ(Scalar("SELECT uraian FROM " + t + " WHERE sandi = '0107'"), "Pembukaan layanan baru");
  // 15 rows against the 9 saved by the narrative: the import has to bring back the uncovered items
  // too.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + t), "15");
  // The expected sentence is built from the office name in the generated bank, taken from the
  // lowest office code, so it holds whatever that name is. As it is read after the import, it also
  // shows that the generated text survived the workbook.
  const std::string office = Scalar("SELECT TRIM(nama_kantor) FROM " +
                                    db::QuoteIdent(host_->Main(), "app_kode_kantor") +
                                    " ORDER BY kode_kantor LIMIT 1");
  EXPECT_EQ(Scalar("SELECT uraian FROM " + t + " WHERE sandi = '0101'")
                .rfind("Selama periode pelaporan tahun 2026, " + office + " telah", 0),
            0u);
}

}  // namespace
}  // namespace rovalt::testing
