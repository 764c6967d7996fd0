// The OBOX form data endpoints through their handler on a real MariaDB: report 20251231_0 made
// by the register over the patcher's templates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/obox/obox_form_data.h"
#include "obox_bank.h"

namespace rovalt::testing {
namespace {

using H = obox::OboxFormDataHandler;
using Fn = void (H::*)(http::Request&, http::Response&);

// The parts of this body make up the prefix the tests use: 2025, 12 and 31 with jenis_pelaporan 0
// give 20251231_0. Change one and the tables named by Work() no longer match.
const char* kCreate1231 =
    R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0","dibuat_oleh":"X"})";

// Each test builds its own instance, which registers the report and then calls the handler's
// methods directly, without a router. Tests seed and inspect tables through bank and go through
// Get, Post, Delete or Call for the endpoints.
class FormData {
 public:
  // Members are built in the order of their declaration, not of this list: bank, then holder_,
  // then handler_. The holder reads the pool and the core name from bank, so bank has to stay
  // declared first.
  FormData() : holder_(std::make_shared<service::ReportTargetHolder>(bank.pool(), bank.Core())),
               handler_(holder_) {
    // Creating the report puts the 20251231_0 tables in place before a test writes to them. A
    // constructor can't use the ASSERT macros, which return from the function, so a failed
    // registration is recorded here and the test body still runs.
    auto r = bank.Call(&obox::OboxHandler::CreateLaporan, kCreate1231);
    EXPECT_EQ(r.status, 200) << r.json.dump();
  }

  // Takes the endpoint as a member pointer, so one helper serves all four. With no router in
  // between, the path parameter formCode is filled in by hand and the method text picks no
  // handler.
  ObxBank::Reply Call(Fn fn, const std::string& method, const std::string& code,
                      const std::multimap<std::string, std::string>& query,
                      const std::string& body = "") {
    http::Request q;
    q.method = method;
    q.params["formCode"] = code;
    q.query_params = query;
    q.body = body;
    http::Response s;
    (handler_.*fn)(q, s);
    ObxBank::Reply r;
    r.status = s.status();
    r.content_type = s.headers().Get("Content-Type");
    // With exceptions switched off, a body that isn't JSON becomes a discarded value instead of
    // throwing at this point.
    r.json = json::Json::parse(s.body(), nullptr, false);
    return r;
  }
  ObxBank::Reply Get(const std::string& code, const std::multimap<std::string, std::string>& q) {
    return Call(&H::GetFormData, "GET", code, q);
  }
  // A save carries its prefixTable inside the body, unlike a read, which takes it from the query.
  ObxBank::Reply Post(const std::string& code, const std::string& body) {
    return Call(&H::PostFormData, "POST", code, {}, body);
  }
  // Deletes send both the id and the prefixTable in the body as well.
  ObxBank::Reply Delete(const std::string& code, const std::string& body) {
    return Call(&H::DeleteFormData, "DELETE", code, {}, body);
  }
  // Puts the report prefix before a template name: obx_cr_006 becomes 20251231_0_obx_cr_006.
  std::string Work(const std::string& tmpl) { return bank.Q("20251231_0_" + tmpl); }
  // CHECKSUM TABLE answers with one row of table name and checksum, hence column 1. The checksum
  // is NULL for a table that doesn't exist, which shows as <null>. Equal values before and after a
  // call tell that a refused request left the rows alone.
  std::string Checksum(const std::string& table) {
    auto rs = bank.pool()->Query("CHECKSUM TABLE " + table);
    return rs.rows.at(0).at(1).value_or("<null>");
  }

  ObxBank bank;

 private:
  // Declared before handler_, which is constructed from it.
  std::shared_ptr<service::ReportTargetHolder> holder_;
  H handler_;
};

TEST(OboxFormData, ReadsRowsWithDatesFlagsAndDescriptors) {
  FormData f;
  // R2 goes in before R1, so the order by id differs from the order by account number. The stored
  // flags are the reverse of the truth: R2 says 1 without an attachment, R1 says nothing and has
  // one.
  f.bank.Exec("INSERT INTO " + f.Work("obx_cr_006") +
              " (flag_detail, no_rekening, tgl_mulai, plafon_awal, status_uns) VALUES "
              "('D', 'R2', '2025-12-31', 1500000.75, '1'), ('D', 'R1', NULL, NULL, NULL)");
  // The flags follow the attachments: R1 has one, R2 none, whatever was stored before.
  f.bank.Exec("INSERT INTO " + f.Work("obx_unstructured") +
              " (no_referensi, form) VALUES ('R1', 'CR006-A')");
  const std::string table = "`" + f.bank.Reporting() + "`.`20251231_0_obx_cr_006`";

  // withMeta turns the plain array of rows into an object that also holds the table name, the
  // count and the column descriptors.
  auto r = f.Get("cr006", {{"prefixTable", "20251231_0"}, {"withMeta", "true"}});
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.json["success"], true);
  EXPECT_EQ(r.json["table"], table);
  EXPECT_EQ(r.json["count"], 2);
  const auto& rows = r.json["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["no_rekening"], "R2");  // by id
  EXPECT_TRUE(rows[0]["id"].is_number());
  // A stored 2025-12-31 leaves as eight digits without dashes, and the decimal below leaves as
  // text with its two places.
  EXPECT_EQ(rows[0]["tgl_mulai"], "20251231");
  EXPECT_EQ(rows[0]["plafon_awal"], "1500000.75");
  EXPECT_EQ(rows[0]["status_uns"], "0");
  EXPECT_EQ(rows[0]["has_uns"], false);
  EXPECT_TRUE(rows[1]["tgl_mulai"].is_null());
  EXPECT_EQ(rows[1]["status_uns"], "1");
  EXPECT_EQ(rows[1]["has_uns"], true);
  const auto& cols = r.json["columns"];
  ASSERT_EQ(cols.size(), 22u);
  // The descriptor calls id a string although the rows carry it as a number, as checked above.
  // Clients see both, so a change to either one shows up here.
  EXPECT_EQ(cols[0].dump(), R"({"key":"id","label":"ID","name":"id","type":"string"})");
  EXPECT_EQ(cols[1]["label"], "DETAIL");
  EXPECT_EQ(cols[9]["label"], "TGL MULAI");
  // Index 21 is the last of the 22 descriptors, and its type is the column's own name rather than
  // string.
  EXPECT_EQ(cols[21]["type"], "status_uns");
  EXPECT_EQ(cols[21]["label"], "STATUS UNS");

  // Letter case of the code, and periode over prefixTable.
  struct Case {
    std::multimap<std::string, std::string> query;
    // A bare array is written as array:<rows>, an object as periode:<count>:<message>. The second
    // case asks for 20251231 together with prefix 20251231_1 and must read 20251231_0, so periode
    // wins. An unusable periode falls back to prefixTable and to the array form, as the last case
    // shows.
    std::string expect;  // the reply's shape
  } cases[] = {
      {{{"prefixTable", "20251231_0"}}, "array:2"},
      {{{"periode", "20251231"}, {"prefixTable", "20251231_1"}},
       "periode:2:Berhasil mengambil 2 data dari " + table},
      {{{"periode", "20240115"}},
       "periode:0:Tidak ada data ditemukan di `" + f.bank.Reporting() + "`.`20240115_0_obx_cr_006`"},
      {{{"prefixTable", "20240115_0"}}, "array:0"},
      {{{"prefixTable", "2025;x"}}, "array:0"},  // an unusable prefix reads the empty template
      {{{"periode", "2025;x"}, {"prefixTable", "20251231_0"}}, "array:2"},
  };
  for (const std::string code : {"cr006", "CR006"})
    for (const auto& c : cases) {
      auto got = f.Get(code, c.query);
      ASSERT_EQ(got.status, 200) << got.json.dump();
      // None of these queries asks for withMeta, so an object can come back just for a usable
      // periode.
      std::string shape = got.json.is_array()
                              ? "array:" + std::to_string(got.json.size())
                              : "periode:" + got.json["count"].dump() + ":" +
                                    got.json.value("message", "");
      // The dump is cut to 300 characters to keep a failure readable.
      EXPECT_EQ(shape, c.expect) << code << " " << got.json.dump().substr(0, 300);
    }
}

TEST(OboxFormData, SharedTablesAndTemplatesCarryTheFlagToo) {
  FormData f;
  // Without a report nothing is synchronised: the stored flag is read as it is.
  f.bank.Exec("INSERT INTO `" + f.bank.Core() + "`.`obx_cr_006` (no_rekening, status_uns) VALUES "
              "('A', 'Y'), ('B', 'y'), ('C', NULL), ('D', 'n')");
  f.bank.Exec("INSERT INTO `" + f.bank.Core() + "`.`obx_entry_buku` (jenis, sandi_kantor, tanggal) "
              "VALUES ('1', '001', '2024-01-15')");
  // With neither prefixTable nor periode, the read goes to the template in the core database,
  // where the four rows were just put.
  auto r = f.Get("cr006", {});
  ASSERT_TRUE(r.json.is_array()) << r.json.dump();
  std::string flags;
  for (const auto& row : r.json)
    flags += row["status_uns"].get<std::string>() + (row["has_uns"] ? "t" : "f");
  // One digit and one letter for each row in order: Y and y both read as 1 and true, NULL and n as
  // 0 and false.
  EXPECT_EQ(flags, "1t1t0f0f");
  r = f.Get("entry-buku", {});
  ASSERT_EQ(r.json.size(), 1u) << r.json.dump();
  EXPECT_EQ(r.json[0]["tanggal"], "20240115");
  // The insert above named no flag, yet the row comes back with one, so a client can treat every
  // form's rows alike.
  EXPECT_EQ(r.json[0]["status_uns"], "0");
  EXPECT_EQ(r.json[0]["has_uns"], false);
  // The attachments of a report.
  f.bank.Exec("INSERT INTO " + f.Work("obx_unstructured") + " (no_referensi, form) VALUES ('X', 'OP002-A')");
  // Attachments belong to one report, so this read names the prefix it was stored under.
  r = f.Get("uns", {{"prefixTable", "20251231_0"}});
  ASSERT_EQ(r.json.size(), 1u) << r.json.dump();
  EXPECT_EQ(r.json[0]["no_referensi"], "X");
}

TEST(OboxFormData, UnknownCodeOnEveryEndpoint) {
  FormData f;
  // All four endpoints must refuse an unknown code in the same way, so they run through one table.
  const struct {
    Fn fn;
    const char* method;
  } endpoints[] = {{&H::GetFormData, "GET"},
                   {&H::GetFormDistinctValues, "GET"},
                   {&H::PostFormData, "POST"},
                   {&H::DeleteFormData, "DELETE"}};
  for (const auto& e : endpoints)
    for (const std::string code : {"op004", "OBX_CR_006", ""}) {
      // The query names a column and the body holds an id and a value, so a missing column, id or
      // value can't be the cause of the 400. OBX_CR_006 is the template's name in capitals, which
      // isn't a form code.
      auto r = f.Call(e.fn, e.method, code, {{"column", "id"}}, R"({"id":1,"no_rekening":"x"})");
      EXPECT_EQ(r.status, 400) << e.method << " " << code;
      EXPECT_EQ(r.code(), "99");
      // The code is echoed as it was sent, capitals included, and an empty one leaves empty
      // quotes.
      EXPECT_EQ(r.message(), "Form code '" + code + "' tidak dikenali");
    }
}

TEST(OboxFormData, DistinctValues) {
  FormData f;
  // Five rows with four distinct values: B comes twice, and NULL and the empty text are both blank
  // to a user.
  f.bank.Exec("INSERT INTO " + f.Work("obx_cr_006") + " (jenis) VALUES ('B'), (NULL), (''), ('A'), ('B')");
  auto r = f.Call(&H::GetFormDistinctValues, "GET", "cr006",
                  {{"prefixTable", "20251231_0"}, {"column", "jenis"}});
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["success"], true);
  EXPECT_EQ(r.json["column"], "jenis");
  std::string got;
  for (const auto& v : r.json["values"])
    got += v["value"].get<std::string>() + "|" + v["label"].get<std::string>() + "|" +
           v["count"].dump() + ";";
  // Each entry reads value|label|count. NULL and the empty text stay two entries that look the
  // same, each counted once, and come before A and B.
  EXPECT_EQ(got, "|(Blanks)|1;|(Blanks)|1;A|A|1;B|B|2;");

  // The text ;-- is refused as an invalid name, while the last two match no column and are refused
  // as unknown, echoed as sent.
  const struct {
    std::string column;
    int status;
    std::string error;
  } bad[] = {
      {"", 400, "Parameter column wajib disertakan"},
      {";--", 400, "nama kolom tidak valid"},
      {"jenis`; DROP", 400, "Kolom tidak dikenal: jenis`; DROP"},
      {"x", 400, "Kolom tidak dikenal: x"},
  };
  for (const auto& b : bad) {
    r = f.Call(&H::GetFormDistinctValues, "GET", "cr006",
               {{"prefixTable", "20251231_0"}, {"column", b.column}});
    EXPECT_EQ(r.status, b.status) << b.column;
    EXPECT_EQ(r.json["success"], false);
    // These refusals carry their text in error next to success false, while an unknown form code
    // answers with code and message.
    EXPECT_EQ(r.json.value("error", ""), b.error);
  }
}

TEST(OboxFormData, SaveInsertsUpdatesAndNormalises) {
  FormData f;
  const std::string t = f.Work("obx_op_002");
  // 40 two-byte letters into varchar(35): cut to 35 letters, never inside one.
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "\xC3\xA9";  // é
  // The body mixes real columns with has_uns, which the page receives with each row and sends
  // back. The empty saldo_awal must become a zero amount, while the empty jenis stays an empty
  // text.
  json::Json body = {{"prefixTable", "20251231_0"}, {"no_rekening", long_text},
                     {"saldo_awal", ""}, {"jenis", ""},
                     {"has_uns", true}, {"status_uns", "0"}};
  auto r = f.Post("op002", body.dump());
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["mode"], "insert");
  const int64_t id = r.json["insertedId"].get<int64_t>();
  EXPECT_GT(id, 0);
  // CONCAT_WS skips NULL arguments, so a column stored as NULL would drop out of the result and
  // fail the comparison. The brackets make an empty jenis visible as []. The letters give 35
  // characters of two bytes, thus 70 bytes.
  EXPECT_EQ(f.bank.Scalar("SELECT CONCAT_WS('|', CHAR_LENGTH(no_rekening), LENGTH(no_rekening), "
                          "saldo_awal, CONCAT('[', jenis, ']')) FROM " + t),
            "35|70|0.00|[]");

  // The same id again, nothing changed: an update, no second row.
  body["id"] = id;
  body["no_rekening"] = "P-1";
  // The second pass sends the same values again. MariaDB by default counts changed rows, so such
  // an update can report 0, which must not be taken for a missing row: the reply still says 1 and
  // update.
  for (int pass = 0; pass < 2; ++pass) {
    r = f.Post("op002", body.dump());
    ASSERT_EQ(r.status, 200) << r.json.dump();
    EXPECT_EQ(r.json.dump(), R"({"affectedRows":1,"mode":"update","success":true})");
  }
  EXPECT_EQ(f.bank.Count("SELECT COUNT(*) FROM " + t), 1);
  EXPECT_EQ(f.bank.Scalar("SELECT no_rekening FROM " + t), "P-1");

  // An id of 0, "" or one that no row has inserts; each date shape is stored as a date.
  const struct {
    json::Json id, date;
    std::string stored;
  } inserts[] = {
      {0, "15/01/2024", "2024-01-15"},
      {"", "20240115", "2024-01-15"},
      {"0", nullptr, "NULL"},
      {987654, "", "NULL"},
      {nullptr, "kemarin", "NULL"},
  };
  const std::string cr = f.Work("obx_cr_006");
  for (const auto& c : inserts) {
    // The account number is the same each time, so it can't be what tells the rows apart.
    r = f.Post("cr006", json::Json({{"id", c.id}, {"prefixTable", "20251231_0"},
                                    {"no_rekening", "N"}, {"tgl_mulai", c.date}}).dump());
    ASSERT_EQ(r.status, 200) << c.id.dump() << r.json.dump();
    EXPECT_EQ(r.json["mode"], "insert") << c.id.dump();
    // IFNULL turns a missing date into the word NULL, so that stored dates and missing ones
    // compare as text.
    EXPECT_EQ(f.bank.Scalar("SELECT IFNULL(tgl_mulai, 'NULL') FROM " + cr + " WHERE id = " +
                            r.json["insertedId"].dump()),
              c.stored)
        << c.date.dump();
  }
  // One row for each of the five cases; fewer would mean that a save had landed on an earlier row.
  EXPECT_EQ(f.bank.Count("SELECT COUNT(*) FROM " + cr), 5);
}

TEST(OboxFormData, BookEntriesUpsertByOfficeKindAndDate) {
  FormData f;
  // Book entries live in one table of the core database, so these saves send no prefixTable.
  const std::string t = "`" + f.bank.Core() + "`.`obx_entry_buku`";
  auto r = f.Post("entry-buku", R"({"sandi_kantor":"001","jenis":"1","tanggal":"15/12/2025",)"
                                R"("jml_stok_awal":100,"tambahan_stok":20})");
  ASSERT_EQ(r.status, 200) << r.json.dump();
  ASSERT_EQ(r.json["mode"], "insert");
  const int64_t first = r.json["insertedId"].get<int64_t>();
  // No id is sent and the date has another shape, yet office 001, kind 1 and 15 December 2025 find
  // the first entry. The dates therefore have to be normalised before the lookup.
  r = f.Post("entry-buku", R"({"sandi_kantor":"001","jenis":"1","tanggal":"20251215",)"
                           R"("jml_stok_awal":100,"tambahan_stok":30})");
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json["mode"], "update");
  // An update found by its key tells the caller the id, since the request didn't contain one. An
  // update by id answers without it.
  EXPECT_EQ(r.json["id"], first);
  EXPECT_EQ(r.json["affectedRows"], 1);
  // GROUP_CONCAT joins all rows, so a second entry would appear after a comma. One string shows
  // both the single row and the new amount.
  EXPECT_EQ(f.bank.Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', tanggal, tambahan_stok)) FROM " + t),
            "2025-12-15|30.00");
  // Another kind that day is an entry of its own.
  r = f.Post("entry-buku", R"({"sandi_kantor":"001","jenis":"2","tanggal":"2025-12-15"})");
  EXPECT_EQ(r.json["mode"], "insert") << r.json.dump();
  EXPECT_EQ(f.bank.Count("SELECT COUNT(*) FROM " + t), 2);
}

TEST(OboxFormData, RefusedSavesAndDeletesChangeNothing) {
  FormData f;
  const std::string t = f.Work("obx_cr_006");
  f.bank.Exec("INSERT INTO " + t + " (no_rekening, nama_debitur, plafon_awal) VALUES ('R1', 'Ani', 10)");
  const std::string id = f.bank.Scalar("SELECT id FROM " + t);
  const std::string before = f.Checksum(t);
  // In the fourth case has_uns and x are no columns, so nothing is left to save. Prefix 20240101_0
  // is well formed but has no tables, which ends in the same message. A malformed prefix is
  // refused here, whereas a read falls back to the template. The last two fail on the amount: abc
  // is no number and 1e30 doesn't fit. Their messages open with the column's label.
  const struct {
    const char* body;
    int status;
    std::string message;  // a prefix of the reply's message
  } cases[] = {
      {"{}", 400, "Tidak ada data untuk disimpan"},
      {"[1,2]", 400, "Tidak ada data untuk disimpan"},
      {"not json", 400, "Tidak ada data untuk disimpan"},
      {R"({"prefixTable":"20251231_0","has_uns":true,"x":1})", 400, "Tidak ada kolom valid untuk disimpan"},
      {R"({"prefixTable":"20240101_0","no_rekening":"R9"})", 400, "Tidak ada kolom valid untuk disimpan"},
      {R"({"prefixTable":"2025;x","no_rekening":"R9"})", 400, "prefixTable tidak valid"},
      {R"({"prefixTable":"20251231_0","plafon_awal":"abc"})", 400, "Plafon Awal: "},
      {R"({"prefixTable":"20251231_0","plafon_awal":"1e30"})", 400, "Plafon Awal: "},
  };
  for (const auto& c : cases) {
    auto r = f.Post("cr006", c.body);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.json.dump();
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message().substr(0, c.message.size()), c.message) << c.body << " " << r.message();
    EXPECT_EQ(f.Checksum(t), before) << c.body;
  }

  // An update the server refuses is reported, never turned into an insert.
  f.bank.Exec("ALTER TABLE " + t + " MODIFY nama_debitur VARCHAR(150) NOT NULL");
  // Taken again after the change of definition, so that later comparisons are made against the
  // altered table.
  const std::string altered = f.Checksum(t);
  auto r = f.Post("cr006", R"({"prefixTable":"20251231_0","id":)" + id + R"(,"nama_debitur":null})");
  EXPECT_EQ(r.status, 500) << r.json.dump();
  EXPECT_EQ(r.code(), "99");
  // In the user's words, not the server's.
  EXPECT_EQ(r.message(), "Gagal simpan cr006: kolom nama_debitur wajib diisi");
  EXPECT_EQ(f.Checksum(t), altered);

  // A missing or null id is a bad request with code 99, while an id without a row is a 404 with
  // code 01. In the fifth case the id exists, so the prefix alone is at fault.
  const struct {
    std::string body;
    int status;
    std::string code, message;
  } deletes[] = {
      {"{}", 400, "99", "ID harus disertakan untuk menghapus data"},
      {R"({"id":null})", 400, "99", "ID harus disertakan untuk menghapus data"},
      {"oops", 400, "99", "ID harus disertakan untuk menghapus data"},
      {R"({"id":987654,"prefixTable":"20251231_0"})", 404, "01", "Data tidak ditemukan"},
      {R"({"id":")" + id + R"(","prefixTable":"2025;x"})", 400, "99", "prefixTable tidak valid"},
      {R"({"id":)" + id + "}", 404, "01", "Data tidak ditemukan"},  // the template, not the report
  };
  for (const auto& d : deletes) {
    r = f.Delete("cr006", d.body);
    EXPECT_EQ(r.status, d.status) << d.body << " " << r.json.dump();
    EXPECT_EQ(r.code(), d.code) << d.body;
    EXPECT_EQ(r.message(), d.message) << d.body;
    EXPECT_EQ(f.Checksum(t), altered) << d.body;
  }
  // An id sent as text with a fraction is cut, not rounded: for row 1 the text 1.9 deletes row 1,
  // and the reply gives the plain number. The capitals in the code make no difference.
  r = f.Delete("CR006", R"({"id":")" + id + R"(.9","prefixTable":"20251231_0"})");
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.json.dump(), R"({"deletedId":)" + id + R"(,"success":true})");
  EXPECT_EQ(f.bank.Count("SELECT COUNT(*) FROM " + t), 0);
}

}  // namespace
}  // namespace rovalt::testing
