// The CRS deliverables on the real server over a generated bank: the domestic XML and workbook,
// the international calculation and XML, and the refusals that leave every CRS table as it was.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "demo_server.h"
#include "crs_tie_rows.h"
#include "pkg/database/database.h"
#include "workbook_io.h"

namespace rovalt::testing {
namespace {

// The number configured in SetUp as 0123.4567.8901.2345, without its dots: file names, the header
// and the references in the documents carry this form.
const std::string kNpwp = "0123456789012345";
// The UTF-8 bytes of U+FFFD, which the exports write in place of a NUL, a character XML cannot
// hold.
const std::string kFffd = "\xEF\xBF\xBD";

// What the tests expect a value to look like in the files (their own statement of the rule).
std::string Esc(const std::string& s) {
  // Works byte by byte, so multi-byte UTF-8 passes through the default branch unchanged. The
  // numeric forms matter: &#34; and &quot; mean the same to an XML parser, but the tests compare
  // bytes. For example, a 7, a NUL and a double quote become 7, the three bytes of U+FFFD and
  // &#34;.
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&#34;"; break;
      case '\'': o += "&#39;"; break;
      case '\t': o += "&#x9;"; break;
      case '\0': o += kFffd; break;
      default: o += c;
    }
  }
  return o;
}

// Turns a decimal text into whole cents, so sums compare exactly and without floating point.
// Digits beyond the second are cut off, not rounded, and an empty text makes stoll throw.
int64_t Cents(const std::string& decimal) {
  const size_t dot = decimal.find('.');
  // The sign is read from the text, because the whole part of "-0.75" is parsed as 0 and would
  // lose it: here whole is 0, frac is 75 and the result is -75.
  const bool neg = !decimal.empty() && decimal[0] == '-';
  const int64_t whole = std::llabs(std::stoll(decimal.substr(0, dot)));
  // Padding gives the fraction two digits: for "12.5" it is "500" cut to "50", so the result is
  // 1250.
  const int64_t frac = dot == std::string::npos ? 0 : std::stoll((decimal.substr(dot + 1) + "00").substr(0, 2));
  return (neg ? -1 : 1) * (whole * 100 + frac);
}

// Returns the first capture group of each match, in document order. A pattern without a group
// still yields one empty string per match, which is enough where a caller wants just the count.
// The iterators point into `text` and `re`, so both must live through the loop.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

// Starts a server over a generated bank and leaves it signed in, configured and with the domestic
// rows for 2025 calculated. Tests reach it in two ways: Send goes through the routes as a client
// would, while pool_ reads and changes the same database directly to set up states and check
// results.
class CrsExportServer : public DemoServer {
 protected:
  CrsExportServer() : DemoServer("crs_exp") {}

  void SetUp() override {
    DemoServer::SetUp();
    // A fatal assertion returns from the base SetUp alone, so the failure has to be checked here
    // before the login uses a server that may not be running.
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"].get<std::string>();
    pool_ = db::Pool::Create(TestDatabase(target_.main_db));
    auto cfg = Send("POST", "/api/crs/config",
                    json::Json{{"npwp_lk_pelapor", "0123.4567.8901.2345"}, {"nama_lk_pelapor", "PT BPR Uji & Co"},
                               {"alamat_lk", "Jl. Merdeka 1"}, {"kota_lk", ""}, {"kode_pos_lk", ""},
                               {"jenis_lk", "DI"}, {"threshold_op", 100000000}}
                        .dump());
    ASSERT_TRUE(cfg && cfg->status == 200) << (cfg ? cfg->body : "no reply");
    // Fills rovalt_crs_domestik for 2025, the table from which the tests pick their accounts and
    // customers.
    auto calc = Send("POST", "/api/crs/domestik/hitung", R"({"tahun":"2025"})");
    ASSERT_TRUE(calc && calc->status == 200) << (calc ? calc->body : "no reply");
  }
  void TearDown() override {
    // Closes the test's own connections before the base class tears down.
    pool_.reset();
    DemoServer::TearDown();
  }

  httplib::Result Send(const std::string& method, const std::string& path, const std::string& body = "") {
    return SendRequest(method, path, body, token_);
  }
  // Gives the first column of the first row. No row and a NULL both become "", so a test that
  // needs the row to exist asserts that the result is not empty.
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = pool_->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "" : *rs.rows[0][0];
  }
  // xmllint's verdict on `bytes` against one of the test schemas ("" when valid).
  std::string Validate(const std::string& bytes, const std::string& schema) {
    const std::string file = (work_.path() / "doc.xml").string();
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before xmllint opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string log = (work_.path() / "xmllint.log").string();
    const std::string cmd = "xmllint --noout --schema " + std::string(CRS_SCHEMA_DIR) + "/" + schema + " " +
                            file + " >" + log + " 2>&1";
    if (std::system(cmd.c_str()) == 0) return "";
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    // A failure with an empty log still returns a text, since "" means valid to the callers.
    return ss.str().empty() ? "xmllint failed" : ss.str();
  }
  // Joins the checksums of the five CRS tables into one text, so a single comparison before and
  // after a request shows whether any of their contents changed.
  std::string Checksums() {
    std::string out;
    for (const char* t : {"rovalt_crs_laporan", "rovalt_crs_nasabah_ext", "rovalt_crs_domestik",
                          "rovalt_crs_controlling_person", "rovalt_crs_internasional"}) {
      auto rs = pool_->Query(std::string("CHECKSUM TABLE ") + t);
      // The second column holds the checksum; it is NULL for a table that does not exist.
      out += t + std::string("=") + rs.rows.at(0).at(1).value_or("null") + ";";
    }
    return out;
  }
  // Marks customers foreign tax residents through the compliance route.
  void MarkForeign(const std::string& cif, const std::string& country) {
    // The values sent here come back in the reports: CRS902 as the self-certification, CRS1201 as
    // the procedure and A1234567 as the tax number issued by `country`.
    auto r = Send("POST", "/api/crs/nasabah-ext",
                  json::Json{{"cif", cif}, {"nama_nasabah", ""}, {"valid_self_cert", "CRS902"},
                             {"dd_procedure", "CRS1201"}, {"is_foreign_tax_resident", true},
                             {"negara_domisili_pajak", country}, {"tin_asing", "A1234567"}, {"nib", ""},
                             {"no_akta", ""}, {"is_pasif_nfe", false}, {"keterangan", ""}}
                      .dump());
    // Ends this helper alone, not the calling test; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE where they must stop.
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  }

  // A 2025 international calculation over one foreign firm, every included row with a residence.
  void ForeignYear() {
    // Picks the first firm by customer number, marks it for MY and then calculates; the mark must
    // come first, because the calculation selects the customers marked as foreign.
    MarkForeign(Scalar("SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND "
                       "jenis_pemegang_rekening = 'ENTITAS' ORDER BY nomor_cif LIMIT 1"),
                "MY");
    auto calc = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
    ASSERT_TRUE(calc && calc->status == 200) << (calc ? calc->body : "no reply");
    // The demo's foreign savers without a residence get one, as staff would give it.
    pool_->Exec("UPDATE rovalt_crs_internasional SET res_country_code = 'SG' WHERE tahun_data = '2025' AND res_country_code = ''");
  }

  std::string token_;
  db::PoolPtr pool_;
};

TEST_F(CrsExportServer, DomesticXmlHeaderTotalsAndOneRecordByteForByte) {
  // An included individual: its block carries the person's fields, and a row left out would not be
  // in the document.
  const std::string acct = Scalar(
      "SELECT nomor_rekening FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1 "
      "AND jenis_pemegang_rekening = 'INDIVIDUAL' ORDER BY id LIMIT 1");
  ASSERT_FALSE(acct.empty());
  // Put together in pieces because a plain literal would end at the NUL: 13 characters, the NUL,
  // then a double quote, a tab and RT 01. It is bound as a parameter, so no quoting in the SQL
  // text can alter it.
  const std::string address = std::string("Jl. Kenanga 7", 13) + std::string(1, '\0') + "\"\tRT 01";
  // The doubled quote stores Siti O'Hara. The blank jenis_data and the empty
  // jenis_lembaga_keuangan test the fallbacks, which the expected block gives as DJP1 and DI.
  pool_->Exec("UPDATE rovalt_crs_domestik SET nama_pemegang_rek = 'Siti O''Hara', alamat_dom_pemegang_rek = ?, "
              "jenis_data = '  ', jenis_lembaga_keuangan = '' WHERE tahun_data = '2025' AND nomor_rekening = ?",
              {address, acct});

  auto r = Send("GET", "/api/crs/domestik/export-xml?tahun=2025");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/xml; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"" + kNpwp + "-ID-2025-01.xml\"");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  const std::string& x = r->body;
  EXPECT_EQ(x.substr(0, x.find('\n')), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // The closing tag is 14 characters long, so the document must end with it, without a line break.
  EXPECT_EQ(x.substr(x.size() - 14), "</DJPDomestik>");
  EXPECT_EQ(Validate(x, "djp_domestik_test.xsd"), "");

  const std::string count = Scalar("SELECT COUNT(*) FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1");
  // Each row is rounded before the sum, as the amounts in the records are. Rounding the sum
  // instead could differ: two rows of 0.40 give 0 this way and 1 the other.
  const std::string total = Scalar(
      "SELECT CAST(SUM(ROUND(saldo_atau_nilai)) AS CHAR) FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1");
  EXPECT_EQ(All(x, "<JmlDataRekening>([^<]*)<").at(0), count);
  EXPECT_EQ(All(x, "<NilaiSaldo>([^<]*)<").at(0), total);
  int64_t written = 0;
  // Adds up the amounts that were really written, so header and records are checked against each
  // other and not just against the database.
  for (const std::string& v : All(x, "<SaldoAtauNilai>([^<]*)<")) written += std::stoll(v);
  EXPECT_EQ(std::to_string(written), total);
  EXPECT_EQ(All(x, "<SaldoAtauNilai>").size(), static_cast<size_t>(std::stoll(count)));

  // The account's block as its stored row says it must read.
  auto rs = pool_->Query(
      "SELECT identitas_unik, nomor_cif, nomor_rekening, sts_rekening, jenis_pemegang_rekening, mata_uang, "
      "CAST(ROUND(saldo_atau_nilai) AS CHAR), CAST(ROUND(akumulasi_debit) AS CHAR), CAST(ROUND(akumulasi_kredit) AS CHAR), "
      "CAST(ROUND(deviden) AS CHAR), CAST(ROUND(bunga) AS CHAR), CAST(ROUND(ph_bruto) AS CHAR), CAST(ROUND(ph_lainnya) AS CHAR), "
      "nama_pemegang_rek, id_pemegang_rek, tin_pemegang_rek, nib, akta_pemegang_rek, kewarganegaraan_pemegang_rek, "
      "tempat_lahir_pemegang_rek, tgl_lahir_pemegang_rek, alamat_dom_pemegang_rek, IFNULL(alamat_usaha_pemegang_rek, ''), "
      "IFNULL(alamat_korespondensi_pemegang_rek, '') FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND nomor_rekening = ?",
      {acct});
  ASSERT_EQ(rs.rows.size(), 1u);
  // Indexes follow the column order of the query above, from 0 for identitas_unik to 23 for the
  // correspondence address; NULL reads as empty.
  const auto v = [&](size_t i) { return rs.rows[0][i].value_or(""); };
  const std::string in = "      ";
  std::string block = "    <DataRekening>\n";
  // Writes the element even when the value is empty; `opt` below leaves an empty one out. Which of
  // the two a field uses is part of the expected layout.
  const auto line = [&](const std::string& tag, const std::string& value) {
    block += in + "<" + tag + ">" + Esc(value) + "</" + tag + ">\n";
  };
  const auto opt = [&](const std::string& tag, const std::string& value) {
    if (!value.empty()) line(tag, value);
  };
  line("NPWPLKPelapor", kNpwp);
  line("IdentitasUnik", v(0));
  line("JenisData", "DJP1");
  line("JenisLembagaKeuangan", "DI");
  line("NomorCIF", v(1));
  line("NomorRekening", v(2));
  line("StsRekening", v(3));
  line("JenisPemegangRekening", v(4));
  line("MataUang", v(5));
  const char* amounts[] = {"SaldoAtauNilai", "AkumulasiDebit", "AkumulasiKredit", "Deviden", "Bunga", "PhBruto", "PhLainnya"};
  // The seven amounts are columns 6 to 12, so index 0 reads the balance at v(6) and index 6 reads
  // PhLainnya at v(12).
  for (size_t i = 0; i < 7; ++i) line(amounts[i], v(6 + i));
  line("NamaPemegangRek", v(13));
  line("IDPemegangRek", v(14));
  opt("TINPemegangRek", v(15));
  opt("NIB", v(16));
  opt("AktaPemegangRek", v(17));
  // An empty citizenship is expected as ID.
  line("KewarganegaraanPemegangRek", v(18).empty() ? "ID" : v(18));
  opt("TempatLahirPemegangRek", v(19));
  opt("TglLahirPemegangRek", v(20));
  line("AlamatDomPemegangRek", v(21));
  opt("AlamatUsahaPemegangRek", v(22));
  opt("AlamatKorespondensiPemegangRek", v(23));
  block += "    </DataRekening>\n";
  // Checks the expected block itself: if the update above had not reached the row, the comparison
  // below would pass without testing an escape.
  EXPECT_NE(block.find("Siti O&#39;Hara"), std::string::npos);
  EXPECT_NE(block.find("Jl. Kenanga 7" + kFffd + "&#34;&#x9;RT 01"), std::string::npos);
  // The block is searched as one piece, so order, indentation and omitted elements all have to
  // agree.
  EXPECT_NE(x.find(block), std::string::npos) << "expected block:\n" << block;
}

// A digest of bytes (FNV-1a, 64 bits): enough to tell one file from another in a comparison.
uint64_t Digest(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  // The bytes must be unsigned: a negative char would be sign-extended and change the upper bits
  // of h. The multiplication wraps modulo 2^64, which is defined for unsigned types.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Every cell of every sheet in order, with the sheets' names: a workbook's content, whatever the
// dates and the packing of the archive around it.
std::string BookText(const std::string& bytes) {
  std::string out;
  for (const Sheet& s : ReadBook(bytes)) {
    out += s.name + "\n";
    for (const auto& row : s.rows) {
      // The two separators keep the boundaries in the text, so cells ab and c do not give the same
      // text as a and bc, and a row break differs from a cell break.
      for (const std::string& cell : row) out += cell + "\x1f";
      out += "\x1e";
    }
  }
  return out;
}

// Compares with recorded sizes and digests, so a change to the generated bank, to InsertTieRows or
// to the file layout alters them, and the names added below are part of them.
TEST_F(CrsExportServer, DomesticFilesAreTheFilesOfTheWholeListByteForByte) {
  // Rows only the exact order rules place, and an account with two controlling persons.
  InsertTieRows(*pool_);
  const std::string entity = Scalar("SELECT nomor_rekening FROM rovalt_crs_domestik WHERE tahun_data = '2025' "
                                    "AND is_included = 1 AND jenis_pemegang_rekening = 'ENTITAS' ORDER BY 1 LIMIT 1");
  ASSERT_FALSE(entity.empty());
  for (const char* name : {"SITI", "BUDI & ANI"}) {
    auto cp = Send("POST", "/api/crs/controlling-person",
                   json::Json{{"id", 0}, {"tahun_data", "2025"}, {"no_rekening", entity}, {"nama_cp", name}}.dump());
    ASSERT_TRUE(cp && cp->status == 200) << (cp ? cp->body : "no reply");
  }
  // What the files were when they were made from the whole list held in memory, on this bank.
  struct Case {
    std::string path;
    bool workbook;
    // Size and digest refer to the compared text: the body itself for the XML, the result of
    // BookText for the workbook.
    size_t size;
    uint64_t digest;
  } cases[] = {
      {"/api/crs/domestik/export-xml?tahun=2025", false, 181041, 6212967907011769919ull},
      {"/api/crs/domestik/export-excel?tahun=2025", true, 33715, 4387356935080724385ull},
  };
  for (const Case& c : cases) {
    auto r = Send("GET", c.path);
    ASSERT_TRUE(r) << c.path;
    ASSERT_EQ(r->status, 200) << c.path << ": " << r->body;
    const std::string content = c.workbook ? BookText(r->body) : r->body;
    // A differing size gives a first hint of what changed, which the digest cannot.
    EXPECT_EQ(content.size(), c.size) << c.path;
    EXPECT_EQ(Digest(content), c.digest) << c.path;
  }
}

TEST_F(CrsExportServer, InternationalCalculationAndMessage) {
  const std::string firm = Scalar(
      "SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'ENTITAS' "
      "ORDER BY nomor_cif LIMIT 1");
  // Three individuals besides the firm: two become residents of MY and the third keeps ID, which
  // leaves its residence empty.
  auto people = pool_->Query(
      "SELECT DISTINCT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND "
      "jenis_pemegang_rekening = 'INDIVIDUAL' ORDER BY nomor_cif LIMIT 3");
  ASSERT_FALSE(firm.empty());
  ASSERT_EQ(people.rows.size(), 3u);
  MarkForeign(firm, "MY");
  MarkForeign(*people.rows[0][0], "MY");
  MarkForeign(*people.rows[1][0], "MY");
  // A record still on the default domicile gives no residence: nothing is invented for it.
  MarkForeign(*people.rows[2][0], "ID");

  auto calc = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
  ASSERT_TRUE(calc);
  ASSERT_EQ(calc->status, 200) << calc->body;
  const std::string n = Scalar("SELECT COUNT(*) FROM rovalt_crs_internasional WHERE tahun_data = '2025'");
  // The message counts every stored row of the year, included or not.
  EXPECT_EQ(json::Json::parse(calc->body)["responseDesc"], "Berhasil tarik " + n + " rekening CRS Internasional");
  EXPECT_EQ(Scalar("SELECT res_country_code FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND nomor_cif = ? LIMIT 1",
                   {*people.rows[2][0]}),
            "");

  const std::string blank = Scalar(
      "SELECT COUNT(*) FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND is_included = 1 AND res_country_code = ''");
  // Without an empty residence the refusal below would have nothing to report.
  ASSERT_NE(blank, "0");
  auto refused = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  // rfind with position 0 is a prefix test: the body must start with the count and the opening
  // bracket, and the account list after it is left open.
  EXPECT_EQ(refused->body.rfind("negara domisili pajak belum diisi: " + blank + " rekening (", 0), 0u) << refused->body;

  auto list = Send("GET", "/api/crs/internasional?tahun=2025");
  ASSERT_TRUE(list && list->status == 200);
  const json::Json listed = json::Json::parse(list->body)["responseData"];
  ASSERT_EQ(std::to_string(listed.size()), n);
  // A copy, because the row is changed and sent back whole: the PUT carries each listed field
  // again and alters the residence alone.
  for (json::Json row : listed) {
    if (!row["res_country_code"].get<std::string>().empty()) continue;
    row["res_country_code"] = "SG";
    auto put = Send("PUT", "/api/crs/internasional", row.dump());
    ASSERT_TRUE(put && put->status == 200) << (put ? put->body : "no reply");
    // Read back at once, so a row whose correction was answered but not stored is named right
    // here.
    ASSERT_EQ(Scalar("SELECT res_country_code FROM rovalt_crs_internasional WHERE id = ?", {row["id"].get<int64_t>()}), "SG")
        << row.dump() << put->body;
  }

  auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"CRS_INTL_v3_" + kNpwp + "_2025_01.xml\"");
  const std::string& x = r->body;
  std::istringstream lines(x);
  std::string l1, l2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  EXPECT_EQ(l2, "<CRS_OECD xmlns=\"urn:oecd:ties:crs:v3\" xmlns:crs=\"urn:oecd:ties:crs:v3\" "
                "xmlns:stf=\"urn:oecd:ties:crsstf:v5\" version=\"3.0\">");
  // For this number and year the reference is ID2025012345678901234501.
  EXPECT_EQ(All(x, "<crs:MessageRefId>([^<]*)<").at(0), "ID2025" + kNpwp + "01");
  EXPECT_EQ(Validate(x, "crs_v3_test.xsd"), "");

  EXPECT_EQ(std::to_string(All(x, "<crs:AccountReport>").size()),
            Scalar("SELECT COUNT(*) FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND is_included = 1"));
  int64_t sum = 0;
  // Balances are added in cents, so the message's total must equal the database's to the last
  // digit.
  for (const std::string& b : All(x, "<crs:AccountBalance currCode=\"IDR\">([^<]*)<")) sum += Cents(b);
  EXPECT_EQ(sum, Cents(Scalar("SELECT CAST(SUM(saldo_atau_nilai) AS CHAR) FROM rovalt_crs_internasional "
                              "WHERE tahun_data = '2025' AND is_included = 1")));

  // The firm's report as its stored row says it must read.
  auto rs = pool_->Query(
      "SELECT doc_ref_id, nomor_rekening, nama_pemegang_rek, IFNULL(alamat, ''), CAST(saldo_atau_nilai AS CHAR), "
      "CAST(bunga AS CHAR), bunga > 0 FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND nomor_cif = ? "
      "ORDER BY saldo_atau_nilai DESC LIMIT 1",
      {firm});
  // The query takes the firm's account with the highest balance; one row gives one report to look
  // for.
  ASSERT_EQ(rs.rows.size(), 1u);
  const auto v = [&](size_t i) { return rs.rows[0][i].value_or(""); };
  const std::string i3 = "      ", i4 = i3 + "  ", i5 = i4 + "  ", i6 = i5 + "  ";
  // Built for an organisation with MY as residence and tax number issuer, as MarkForeign set it.
  // An empty address is expected as a dash.
  std::string report = "      <crs:AccountReport>\n" + i4 + "<crs:DocSpec>\n" + i5 +
                       "<stf:DocTypeIndic>OECD1</stf:DocTypeIndic>\n" + i5 + "<stf:DocRefId>" + Esc(v(0)) +
                       "</stf:DocRefId>\n" + i4 + "</crs:DocSpec>\n" + i4 +
                       "<crs:AccountNumber AcctNumberType=\"OECD605\" ClosedAccount=\"false\" DormantAccount=\"false\">" +
                       Esc(v(1)) + "</crs:AccountNumber>\n" + i4 + "<crs:AccountHolder>\n" + i5 + "<crs:Organisation>\n" +
                       i6 + "<crs:ResCountryCode>MY</crs:ResCountryCode>\n" + i6 +
                       "<crs:IN issuedBy=\"MY\">A1234567</crs:IN>\n" + i6 + "<crs:Name>" + Esc(v(2)) + "</crs:Name>\n" +
                       i6 + "<crs:Address>\n" + i6 + "  <crs:CountryCode>ID</crs:CountryCode>\n" + i6 +
                       "  <crs:AddressFree>" + Esc(v(3).empty() ? "-" : v(3)) + "</crs:AddressFree>\n" + i6 +
                       "</crs:Address>\n" + i5 + "</crs:Organisation>\n" + i5 +
                       "<crs:AcctHolderType>CRS103</crs:AcctHolderType>\n" + i5 + "<crs:SelfCert>CRS902</crs:SelfCert>\n" +
                       i4 + "</crs:AccountHolder>\n" + i4 + "<crs:AccountBalance currCode=\"IDR\">" + v(4) +
                       "</crs:AccountBalance>\n";
  // The seventh column is the comparison bunga > 0, which the server returns as 1 or 0; the
  // payment block belongs in the report when bunga is positive.
  if (v(6) == "1")
    report += i4 + "<crs:Payment>\n" + i5 + "<crs:Type>CRS502</crs:Type>\n" + i5 + "<crs:PaymentAmnt currCode=\"IDR\">" +
              v(5) + "</crs:PaymentAmnt>\n" + i4 + "</crs:Payment>\n";
  report += i4 + "<crs:DDProcedure>CRS1201</crs:DDProcedure>\n" + i4 + "<crs:AccountType>CRS1100</crs:AccountType>\n";
  EXPECT_NE(x.find(report), std::string::npos) << "expected report:\n" << report;
}

TEST_F(CrsExportServer, InternationalMessageIsTheMessageOfTheWholeListByteForByte) {
  // ForeignYear asserts inside its own body, so the failure has to be passed on here; otherwise
  // the test would go on without its rows.
  ASSERT_NO_FATAL_FAILURE(ForeignYear());
  // An entity's account with controlling persons, one a name of three words.
  const std::string entity = Scalar("SELECT nomor_rekening FROM rovalt_crs_internasional WHERE tahun_data = '2025' "
                                    "AND is_included = 1 AND jenis_pemegang_rekening = 'ENTITAS' ORDER BY 1 LIMIT 1");
  ASSERT_FALSE(entity.empty());
  for (const char* name : {"SITI", "BUDI & ANI SANTOSO"}) {
    auto cp = Send("POST", "/api/crs/controlling-person",
                   json::Json{{"id", 0}, {"tahun_data", "2025"}, {"no_rekening", entity}, {"nama_cp", name}}.dump());
    ASSERT_TRUE(cp && cp->status == 200) << (cp ? cp->body : "no reply");
  }
  auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // The moment of writing is the one part that differs from run to run.
  const std::string content =
      std::regex_replace(r->body, std::regex("<crs:Timestamp>[^<]*</crs:Timestamp>"), "<crs:Timestamp/>");
  // Proves that the replacement hit exactly one element; the digest below depends on it.
  ASSERT_EQ(All(content, "(<crs:Timestamp/>)").size(), 1u);
  ASSERT_EQ(All(content, "(<crs:ControllingPerson>)").size(), 2u);
  // What the message was when it was made from the whole list held in memory, on this bank.
  EXPECT_EQ(content.size(), 18085u);
  // Depends on the generated bank, the marks of ForeignYear and the two persons above as much as
  // on the writer.
  EXPECT_EQ(Digest(content), 180818214341657470ull);
}

// The message is checked as its rows arrive, yet refuses as a check over the whole list would:
// a missing residence anywhere before any code, and of two bad codes the earlier account's.
TEST_F(CrsExportServer, InternationalRefusalNamesWhatTheWholeListWould) {
  ASSERT_NO_FATAL_FAILURE(ForeignYear());
  const std::string included = " FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND is_included = 1 ";
  // The message lists accounts by falling balance, so this is its first account and `last` its
  // final one.
  const std::string first = Scalar("SELECT nomor_rekening" + included + "ORDER BY saldo_atau_nilai DESC LIMIT 1");
  const std::string last = Scalar("SELECT nomor_rekening" + included + "ORDER BY saldo_atau_nilai LIMIT 1");
  ASSERT_FALSE(first.empty());
  // Different balances make the order of the two certain; with a tie either could come first.
  ASSERT_NE(Scalar("SELECT saldo_atau_nilai" + included + "AND nomor_rekening = ?", {first}),
            Scalar("SELECT saldo_atau_nilai" + included + "AND nomor_rekening = ?", {last}));
  const std::string set = "UPDATE rovalt_crs_internasional SET ";
  const std::string at = " WHERE tahun_data = '2025' AND nomor_rekening = ?";
  // The first account gets a bad currency and the last an empty residence, so a check that stops
  // at the first fault it meets would report the wrong one.
  pool_->Exec(set + "mata_uang = 'rp'" + at, {first});
  pool_->Exec(set + "res_country_code = ''" + at, {last});
  struct Case {
    std::string step, body;
  } cases[] = {
      {"", "negara domisili pajak belum diisi: 1 rekening (" + last + ")\n"},
      {"UPDATE rovalt_crs_internasional SET res_country_code = 'SG', mata_uang = 'xx' WHERE tahun_data = '2025' AND "
       "nomor_rekening = '" + last + "'",
       "currCode tidak valid pada rekening " + first + ": rp\n"},
  };
  // The steps build on each other. Initially the empty residence on the last account wins over the
  // currency on the first. The second step fills the residence and spoils the last account's
  // currency too, and then the first account's rp is named, not xx.
  for (const Case& c : cases) {
    if (!c.step.empty()) pool_->Exec(c.step);
    auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.body;
    EXPECT_EQ(r->body, c.body);
  }
}

TEST_F(CrsExportServer, InternationalRerunKeepsCorrectionsAndMarksStaleRowsOut) {
  const std::string firm = Scalar(
      "SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'ENTITAS' "
      "ORDER BY nomor_cif LIMIT 1");
  const std::string person = Scalar(
      "SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'INDIVIDUAL' "
      "ORDER BY nomor_cif LIMIT 1");
  MarkForeign(firm, "MY");
  MarkForeign(person, "ID");
  auto first = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
  ASSERT_TRUE(first && first->status == 200) << (first ? first->body : "no reply");
  const std::string where = " FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND nomor_cif = ?";
  // MIN gives "" as soon as one of the customer's rows is empty; the domicile ID gives no
  // residence.
  ASSERT_EQ(Scalar("SELECT MIN(res_country_code)" + where, {person}), "");
  EXPECT_EQ(Scalar("SELECT MIN(tin_issued_by)" + where, {firm}), "MY");
  EXPECT_EQ(Scalar("SELECT MIN(doc_ref_id)" + where, {firm}).rfind("ID2025-" + kNpwp + "-", 0), 0u);

  // Staff corrections, then the firm leaves the selection.
  pool_->Exec("UPDATE rovalt_crs_internasional SET res_country_code = 'SG', nama_depan = 'Koreksi', is_included = 0 "
              "WHERE tahun_data = '2025' AND nomor_cif = ?",
              {person});
  // Counted before the firm is removed, to compare with the number the second calculation reports
  // as excluded.
  const std::string firm_rows = Scalar("SELECT COUNT(*)" + where + " AND is_included = 1", {firm});
  // Without its compliance record the firm is no longer selected, and the second calculation has
  // to mark its rows as not included.
  auto del = Send("DELETE", "/api/crs/nasabah-ext/" + firm);
  ASSERT_TRUE(del && del->status == 200) << (del ? del->body : "no reply");

  auto second = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
  ASSERT_TRUE(second && second->status == 200) << (second ? second->body : "no reply");
  const json::Json data = json::Json::parse(second->body)["responseData"];
  EXPECT_EQ(std::to_string(data["excluded"].get<int64_t>()), firm_rows);
  EXPECT_EQ(Scalar("SELECT COUNT(*)" + where + " AND is_included = 1", {firm}), "0");
  // A stored residence outlives an empty new one; a name corrected and a row left out stay so.
  EXPECT_EQ(Scalar("SELECT MIN(res_country_code)" + where, {person}), "SG");
  EXPECT_EQ(Scalar("SELECT MIN(nama_depan)" + where, {person}), "Koreksi");
  // MAX being 0 means no row of this person was put back in.
  EXPECT_EQ(Scalar("SELECT MAX(is_included)" + where, {person}), "0");
}

TEST_F(CrsExportServer, WorkbookMatchesTheRowsAndTheXmlHeader) {
  // An address with a NUL, a line break and a tab.
  const std::string marked = Scalar("SELECT MIN(nomor_rekening) FROM rovalt_crs_domestik WHERE tahun_data = '2025' "
                                    "AND is_included = 1");
  // The length of 31 is given because the text holds a NUL: 11 characters, the NUL, 6 for the
  // number, 2 for the line break, 5, a tab and 5.
  const std::string address("JL. KENANGA\0 NO. 7\r\nRT 01\tRW 02", 31);
  pool_->Exec("UPDATE rovalt_crs_domestik SET alamat_dom_pemegang_rek = ? WHERE tahun_data = '2025' AND nomor_rekening = ?",
              {address, marked});
  auto r = Send("GET", "/api/crs/domestik/export-excel?tahun=2025");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"" + kNpwp + "-ID-2025-01.xlsx\"");
  const std::string file = (work_.path() / "crs.xlsx").string();
  std::ofstream(file, std::ios::binary) << r->body;
  // The system interpreter: it is the one the Debian openpyxl package serves.
  const std::string cmd = std::string(ROVALT_SYSTEM_PYTHON) + " " + std::string(CRS_SCHEMA_DIR) + "/../check_crs_workbook.py " + file;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t k = fread(buf, 1, sizeof buf, p)) out.append(buf, k);
  // A nonzero exit of the script fails the test and shows what it printed.
  ASSERT_EQ(pclose(p), 0) << out;
  const json::Json w = json::Json::parse(out);
  EXPECT_EQ(w["sheets"], json::Json({"DataRekening", "PengendaliEntitas", "DataDomestikInduk"}));
  EXPECT_EQ(w["headings"]["DataRekening"].size(), 29u);
  EXPECT_EQ(w["headings"]["DataRekening"][9], "SaldoAtauNilai");
  EXPECT_EQ(w["headings"]["DataRekening"][28], "AlamatKorespondensiPemegangRek");
  EXPECT_EQ(w["headings"]["PengendaliEntitas"],
            json::Json({"IdentitasUnik", "NomorCIF", "NomorRekening", "NamaCP", "KodeNegaraCP", "TempatLahirCP",
                        "TglLahirCP", "NPWPTINCP", "NIKCP", "PasportCP", "AlamatDomisiliCP", "AlamatKorespondensiCP"}));
  const std::string where = " FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1";
  EXPECT_EQ(std::to_string(w["rows"]["DataRekening"].get<int64_t>()), Scalar("SELECT COUNT(*)" + where));
  // The workbook keeps the decimals of each balance, unlike the XML, so its sum is compared with
  // the unrounded one.
  EXPECT_EQ(w["saldo_sum"], Scalar("SELECT CAST(SUM(saldo_atau_nilai) AS CHAR)" + where));
  const json::Json& induk = w["induk"];
  EXPECT_EQ(induk[0], json::Json({"NPWPLKPelapor", kNpwp, "str"}));
  EXPECT_EQ(induk[1], json::Json({"TahunData", "2025", "str"}));
  auto x = Send("GET", "/api/crs/domestik/export-xml?tahun=2025");
  ASSERT_TRUE(x && x->status == 200);
  // The fifth entry of the workbook's header sheet must be the total that the XML header gives.
  EXPECT_EQ(std::to_string(static_cast<int64_t>(induk[4][1].get<double>())), All(x->body, "<NilaiSaldo>([^<]*)<").at(0));

  // Every address of the workbook is the whole text of the list, a NUL as U+FFFD (as the XML).
  auto list = Send("GET", "/api/crs/domestik?tahun=2025");
  ASSERT_TRUE(list && list->status == 200);
  std::map<std::string, std::string> listed;
  const json::Json items = json::Json::parse(list->body)["responseData"];
  for (const auto& item : items) {
    // The list also holds rows left out of the report; the workbook has none of them.
    if (!item["is_included"].get<bool>()) continue;
    std::string a = item["alamat_dom_pemegang_rek"].get<std::string>();
    // Replaces each NUL by the three bytes of U+FFFD. The loop ends because the replacement holds
    // no NUL.
    for (size_t at; (at = a.find('\0')) != std::string::npos;) a.replace(at, 1, kFffd);
    listed[item["nomor_rekening"].get<std::string>()] = a;
  }
  EXPECT_EQ(listed.at(marked), "JL. KENANGA" + kFffd + " NO. 7\r\nRT 01\tRW 02");
  const auto book = ReadBook(r->body);
  ASSERT_EQ(book.at(0).name, "DataRekening");
  // One row more than the accounts, for the headings; the loop starts at 1 for the same reason.
  ASSERT_EQ(book[0].rows.size(), listed.size() + 1);
  for (size_t i = 1; i < book[0].rows.size(); ++i) {
    auto row = book[0].rows[i];
    // Pads a short row to the 29 columns, so that index 26 exists even when the last cells are
    // empty. Column 5 is the account number, column 26 the domicile address.
    row.resize(29);
    EXPECT_EQ(row[26], listed[row[5]]) << row[5];
  }
}

TEST_F(CrsExportServer, RefusalsLeaveEveryTableAsItWas) {
  ASSERT_NO_FATAL_FAILURE(ForeignYear());
  const std::string acct = Scalar("SELECT nomor_rekening FROM rovalt_crs_internasional WHERE tahun_data = '2025' "
                                  "AND is_included = 1 ORDER BY id LIMIT 1");
  ASSERT_FALSE(acct.empty());

  // The setups are cumulative: from the fourth case on, each mends what the one before it broke
  // and then breaks something else, so the order must stay. For example, the fourth fills the
  // residence that the third emptied, then sets a date in the wrong form. The DocRefId of the last
  // case begins with the message's own reference, ID2025012345678901234501.
  struct Case {
    std::string setup, path, body_start;
  } cases[] = {
      {"", "/api/crs/domestik/export-xml?tahun=2025&urutan=1;x", "urutan tidak valid: 1;x"},
      {"", "/api/crs/internasional/export-xml?tahun=20x5", "tahun tidak valid: 20x5"},
      {"UPDATE rovalt_crs_internasional SET res_country_code = '' WHERE nomor_rekening = '" + acct + "'",
       "/api/crs/internasional/export-xml?tahun=2025", "negara domisili pajak belum diisi: 1 rekening (" + acct + ")"},
      {"UPDATE rovalt_crs_internasional SET res_country_code = 'MY', tgl_lahir = '31/12/1980', "
       "jenis_pemegang_rekening = 'INDIVIDUAL' WHERE nomor_rekening = '" + acct + "'",
       "/api/crs/internasional/export-xml?tahun=2025",
       "tanggal lahir tidak valid (YYYY-MM-DD) pada rekening " + acct + ": 31/12/1980"},
      {"UPDATE rovalt_crs_internasional SET tgl_lahir = '1980-12-31', doc_ref_id = 'ID2025012345678901234501-FI' "
       "WHERE nomor_rekening = '" + acct + "'",
       "/api/crs/internasional/export-xml?tahun=2025", "DocRefId ganda: ID2025012345678901234501-FI"},
  };
  for (const Case& c : cases) {
    if (!c.setup.empty()) pool_->Exec(c.setup);
    // Taken after the setup, so the comparison sees what the request changed and nothing else.
    const std::string before = Checksums();
    auto r = Send("GET", c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.path;
    EXPECT_EQ(r->body.substr(0, r->body.find('\n')), c.body_start) << c.path;
    EXPECT_EQ(Checksums(), before) << c.path;
  }

  // A year without included rows still gives a complete, valid document.
  auto empty = Send("GET", "/api/crs/domestik/export-xml?tahun=2019");
  ASSERT_TRUE(empty && empty->status == 200) << (empty ? empty->body : "no reply");
  // Zero counts and a zero total are written out, and the body element stays, though empty.
  EXPECT_NE(empty->body.find("    <JmlDataRekening>0</JmlDataRekening>\n    <JmlDataPengendaliEntitas>0</JmlDataPengendaliEntitas>\n"
                             "    <NilaiSaldo>0</NilaiSaldo>\n  </Header>\n  <Body></Body>\n</DJPDomestik>"),
            std::string::npos)
      << empty->body;
  EXPECT_EQ(Validate(empty->body, "djp_domestik_test.xsd"), "");
  auto intl = Send("GET", "/api/crs/internasional/export-xml?tahun=2019");
  ASSERT_TRUE(intl && intl->status == 200);
  EXPECT_NE(intl->body.find("    <crs:ReportingGroup></crs:ReportingGroup>\n"), std::string::npos);
  EXPECT_EQ(Validate(intl->body, "crs_v3_test.xsd"), "");

  // Without the tax number nothing is exported.
  auto cfg = Send("POST", "/api/crs/config",
                  json::Json{{"npwp_lk_pelapor", ""}, {"nama_lk_pelapor", ""}, {"alamat_lk", ""}, {"kota_lk", ""},
                             {"kode_pos_lk", ""}, {"jenis_lk", "DI"}, {"threshold_op", 100000000}}
                      .dump());
  if (cfg && cfg->status == 200) {
    const std::string before = Checksums();
    auto r = Send("GET", "/api/crs/domestik/export-xml?tahun=2025");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "NPWP LK Pelapor belum diatur\n");
    EXPECT_EQ(Checksums(), before);
  }
}

// A code the receiver's schema refuses is never exported: each export names the account, the
// field and the value, and every file that is answered passes the schema.
TEST_F(CrsExportServer, CodesAreCheckedBeforeAFileGoesOut) {
  // The compliance master keeps the residence as typed (trimmed, upper case); the export refuses it.
  const std::string firm = Scalar("SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND "
                                  "jenis_pemegang_rekening = 'ENTITAS' ORDER BY nomor_cif LIMIT 1");
  ASSERT_FALSE(firm.empty());
  // Three letters where the export accepts two: the record is stored, and the value reaches the
  // calculated rows.
  ASSERT_NO_FATAL_FAILURE(MarkForeign(firm, "MYS"));
  auto calc = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
  ASSERT_TRUE(calc && calc->status == 200) << (calc ? calc->body : "no reply");
  pool_->Exec("UPDATE rovalt_crs_internasional SET res_country_code = 'SG' WHERE tahun_data = '2025' AND res_country_code = ''");
  const std::string firm_acct = Scalar("SELECT MIN(nomor_rekening) FROM rovalt_crs_internasional WHERE tahun_data = '2025' "
                                       "AND is_included = 1 AND nomor_cif = ?", {firm});
  ASSERT_FALSE(firm_acct.empty());
  ASSERT_EQ(Scalar("SELECT MIN(res_country_code) FROM rovalt_crs_internasional WHERE nomor_cif = ?", {firm}), "MYS");
  // The first of the firm's accounts in the message's order is named.
  const std::regex named("(\\S+): (\\S+)\n");
  // Group 1 is the account and group 2 the value at the end of the line, as in "… rekening 123:
  // MYS". The matches point into r->body, so they are read inside the block that owns r.
  std::smatch m;
  {
    auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body.rfind("ResCountryCode tidak valid pada rekening ", 0), 0u) << r->body;
    ASSERT_TRUE(std::regex_search(r->body, m, named)) << r->body;
    EXPECT_EQ(m[2].str(), "MYS");
    EXPECT_EQ(Scalar("SELECT nomor_cif FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND nomor_rekening = ?",
                     {m[1].str()}), firm);
  }
  ASSERT_NO_FATAL_FAILURE(MarkForeign(firm, " my "));
  EXPECT_EQ(Scalar("SELECT negara_domisili_pajak FROM rovalt_crs_nasabah_ext WHERE cif = ?", {firm}), "MY");
  // The second calculation replaces the residence MYS by MY but leaves tin_issued_by, so the next
  // export gets past the residence and stops at the issuer.
  calc = Send("POST", "/api/crs/internasional/hitung", R"({"tahun":"2025"})");
  ASSERT_TRUE(calc && calc->status == 200) << (calc ? calc->body : "no reply");
  pool_->Exec("UPDATE rovalt_crs_internasional SET res_country_code = 'SG' WHERE tahun_data = '2025' AND res_country_code = ''");
  EXPECT_EQ(Scalar("SELECT MIN(res_country_code) FROM rovalt_crs_internasional WHERE nomor_cif = ?", {firm}), "MY");
  // A recalculation keeps a row's issuer, so the one taken from "MYS" is still refused, until
  // staff correct it in the review.
  {
    auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body.rfind("issuedBy tidak valid pada rekening ", 0), 0u) << r->body;
  }
  pool_->Exec("UPDATE rovalt_crs_internasional SET tin_issued_by = 'MY' WHERE nomor_cif = ?", {firm});
  {
    auto r = Send("GET", "/api/crs/internasional/export-xml?tahun=2025");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    EXPECT_EQ(Validate(r->body, "crs_v3_test.xsd"), "");
  }

  // The firm's account carries a tax number, so its issuer is written too.
  const std::string& intl = firm_acct;
  // The issuer is written with the tax number, so without one the issuedBy case below would not be
  // refused.
  ASSERT_NE(Scalar("SELECT tin FROM rovalt_crs_internasional WHERE tahun_data = '2025' AND nomor_rekening = ?", {intl}), "");
  const std::string dom = Scalar("SELECT MIN(nomor_rekening) FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1");
  ASSERT_FALSE(intl.empty());
  ASSERT_FALSE(dom.empty());
  const std::string intl_path = "/api/crs/internasional/export-xml?tahun=2025";
  // `field` is the name the refusal uses, which is not the column's. The values include
  // well-formed ones outside the permitted set, such as XX or CRS1104, and a known code in lower
  // case, sg, which the export refuses instead of converting.
  struct Case {
    std::string table, column, value, field;
  } cases[] = {
      {"rovalt_crs_internasional", "res_country_code", "mys", "ResCountryCode"},
      {"rovalt_crs_internasional", "res_country_code", "sg", "ResCountryCode"},
      {"rovalt_crs_internasional", "tin_issued_by", "s1", "issuedBy"},
      {"rovalt_crs_internasional", "country_code", "XX", "CountryCode"},
      {"rovalt_crs_internasional", "mata_uang", "rp", "currCode"},
      {"rovalt_crs_internasional", "jenis_pemegang_rekening", "orang", "JenisPemegangRekening"},
      {"rovalt_crs_internasional", "self_cert_holder", "CRS999", "SelfCert"},
      {"rovalt_crs_internasional", "dd_procedure", "1201", "DDProcedure"},
      {"rovalt_crs_internasional", "account_type", "CRS1104", "AccountType"},
      {"rovalt_crs_domestik", "sts_rekening", "9", "StsRekening"},
      {"rovalt_crs_domestik", "jenis_pemegang_rekening", "orang", "JenisPemegangRekening"},
      {"rovalt_crs_domestik", "mata_uang", "rp", "MataUang"},
      {"rovalt_crs_domestik", "kewarganegaraan_pemegang_rek", "idn", "KewarganegaraanPemegangRek"},
      {"rovalt_crs_domestik", "jenis_data", "DJP9", "JenisData"},
  };
  for (const Case& c : cases) {
    const bool domestic = c.table == "rovalt_crs_domestik";
    const std::string acct = domestic ? dom : intl;
    const std::string where = " WHERE tahun_data = '2025' AND nomor_rekening = '" + acct + "'";
    // Kept so that the row can be restored at the end of the round; one wrong value at a time
    // makes sure that the refusal names this field.
    const std::string was = Scalar("SELECT " + c.column + " FROM " + c.table + where);
    pool_->Exec("UPDATE " + c.table + " SET " + c.column + " = ?" + where, {c.value});
    const std::string before = Checksums();
    // A domestic value is tried on both files, the XML and the workbook, which must refuse it with
    // the same text.
    for (const std::string& path : domestic ? std::vector<std::string>{"/api/crs/domestik/export-xml?tahun=2025",
                                                                       "/api/crs/domestik/export-excel?tahun=2025"}
                                           : std::vector<std::string>{intl_path}) {
      auto r = Send("GET", path);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400) << path << " " << c.value;
      EXPECT_EQ(r->body, c.field + " tidak valid pada rekening " + acct + ": " + c.value + "\n") << path;
    }
    EXPECT_EQ(Checksums(), before) << c.column;
    pool_->Exec("UPDATE " + c.table + " SET " + c.column + " = ?" + where, {was});
  }
  // A controlling person's country, in both documents.
  const std::string person_acct = Scalar("SELECT MIN(d.nomor_rekening) FROM rovalt_crs_domestik d JOIN rovalt_crs_internasional i "
                                         "ON i.nomor_rekening = d.nomor_rekening AND i.tahun_data = d.tahun_data "
                                         "WHERE d.tahun_data = '2025' AND d.is_included = 1 AND i.is_included = 1 AND d.jenis_pemegang_rekening = 'ENTITAS'");
  // The account has to be included in both documents, so that one person's wrong country shows up
  // in each. If the bank has no such account, this part is passed over.
  if (!person_acct.empty()) {
    const std::string ident = Scalar("SELECT identitas_unik FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND nomor_rekening = ?", {person_acct});
    const std::string cif = Scalar("SELECT nomor_cif FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND nomor_rekening = ?", {person_acct});
    auto cp = Send("POST", "/api/crs/controlling-person",
                   json::Json{{"id", 0}, {"tahun_data", "2025"}, {"identitas_unik", ident}, {"cif", cif},
                              {"no_rekening", person_acct}, {"nama_cp", "Budi Santoso"}, {"kode_negara_cp", "idn"},
                              {"tempat_lahir_cp", ""}, {"tgl_lahir_cp", ""}, {"npwp_tin_cp", ""}, {"nik_cp", ""},
                              {"pasport_cp", ""}, {"alamat_domisili_cp", "-"}, {"alamat_korespondensi_cp", ""},
                              {"self_cert_cp", "CRS1002"}, {"role_cp", "CRS801"}}
                       .dump());
    ASSERT_TRUE(cp && cp->status == 200) << (cp ? cp->body : "no reply");
    for (const std::string& path : {std::string("/api/crs/domestik/export-xml?tahun=2025"), intl_path}) {
      auto r = Send("GET", path);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400) << path;
      EXPECT_EQ(r->body, "KodeNegaraCP tidak valid pada rekening " + person_acct + ": idn\n") << path;
    }
    // Mended before the final checks, which need both exports to succeed.
    pool_->Exec("UPDATE rovalt_crs_controlling_person SET kode_negara_cp = 'MY' WHERE kode_negara_cp = 'idn'");
  }
  // With every code mended, each document passes its schema.
  auto d = Send("GET", "/api/crs/domestik/export-xml?tahun=2025");
  ASSERT_TRUE(d && d->status == 200) << (d ? d->body : "no reply");
  EXPECT_EQ(Validate(d->body, "djp_domestik_test.xsd"), "");
  auto i = Send("GET", intl_path);
  ASSERT_TRUE(i && i->status == 200) << (i ? i->body : "no reply");
  EXPECT_EQ(Validate(i->body, "crs_v3_test.xsd"), "");
}

// The server's temporary folder is the case's own, so what a download leaves there is seen.
class CrsDownloadServer : public CrsExportServer {
 protected:
  // The server takes its temporary folder from the environment, so the variable has to be set
  // before it starts; the 1 replaces a value already there.
  void BeforeStart() override {
    tmp_ = work_.path() / "tmp";
    std::filesystem::create_directories(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  // No export's work folder is left in it.
  bool NoWork() const {
    // Export work folders are recognised by the crs_ prefix; other entries in the folder are
    // ignored.
    for (const auto& e : std::filesystem::directory_iterator(tmp_))
      if (e.path().filename().string().rfind("crs_", 0) == 0) return false;
    return true;
  }

  std::filesystem::path tmp_;
};

TEST_F(CrsDownloadServer, DownloadsNameTheirLengthAndLeaveNoWorkFiles) {
  ASSERT_NO_FATAL_FAILURE(ForeignYear());

  // An empty `ending` stands for the workbook, and an empty `schema` skips the validation.
  struct Case {
    std::string path, ending, schema;
  } cases[] = {
      {"/api/crs/domestik/export-xml?tahun=2025", "</DJPDomestik>", "djp_domestik_test.xsd"},
      {"/api/crs/domestik/export-excel?tahun=2025", "", ""},
      {"/api/crs/internasional/export-xml?tahun=2025", "</CRS_OECD>", "crs_v3_test.xsd"},
  };
  for (const Case& c : cases) {
    auto r = Send("GET", c.path);
    ASSERT_TRUE(r) << c.path;
    ASSERT_EQ(r->status, 200) << c.path << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << c.path;
    // A known length excludes chunked transfer, so a client can tell a cut-off download from a
    // complete one.
    EXPECT_FALSE(r->has_header("Transfer-Encoding")) << c.path;
    // Keeps the subtraction below from wrapping around when the body is shorter than the ending.
    ASSERT_GT(r->body.size(), c.ending.size()) << c.path;
    if (c.ending.empty()) {
      // A workbook is a ZIP archive, and those start with PK.
      EXPECT_EQ(r->body.substr(0, 2), "PK") << c.path;
    } else {
      EXPECT_EQ(r->body.substr(r->body.size() - c.ending.size()), c.ending) << c.path;
    }
    if (!c.schema.empty()) {
      EXPECT_EQ(Validate(r->body, c.schema), "") << c.path;
    }
    // The work file goes once the reply was sent, which the client may see a moment before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for up to 10 seconds instead of sleeping a fixed time; the result is asserted after
    // the loop, so running out of time is a failure.
    while (!NoWork() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(NoWork()) << c.path;
  }
}

// A table the server cannot read (a view over a dropped table) fails every route that reads
// it with the system's own text: the server's message, which names its objects, stays in the
// log. A failed download leaves no work files either.
TEST_F(CrsDownloadServer, UnreadableTablesAnswerClearTextsNeverTheServersWords) {
  ASSERT_NO_FATAL_FAILURE(ForeignYear());
  // 1356 is the server's error number for a view whose table is gone. The number may be shown, the
  // server's sentence may not.
  const std::string kind = ": kesalahan database (kode 1356)";
  struct Case {
    std::string table, path;
    bool download;
    std::string text;
  } cases[] = {
      {"rovalt_crs_domestik", "/api/crs/domestik/export-xml?tahun=2025", true, "gagal membuat berkas XML CRS Domestik"},
      {"rovalt_crs_domestik", "/api/crs/domestik/export-excel?tahun=2025", true, "gagal membuat berkas Excel CRS Domestik"},
      {"rovalt_crs_internasional", "/api/crs/internasional/export-xml?tahun=2025", true,
       "gagal membuat berkas XML CRS Internasional"},
      {"rovalt_crs_domestik", "/api/crs/domestik?tahun=2025", false, "gagal memproses data CRS"},
      {"rovalt_crs_internasional", "/api/crs/internasional?tahun=2025", false, "gagal memproses data CRS"},
  };
  for (const Case& c : cases) {
    pool_->Exec("RENAME TABLE " + c.table + " TO zz_crs_keep");
    // The view needs an existing table when it is created, so a helper table is made, used and
    // dropped; from then on a read through the view fails.
    pool_->Exec("CREATE TABLE zz_crs_gone (id INT)");
    pool_->Exec("CREATE VIEW " + c.table + " AS SELECT * FROM zz_crs_gone");
    pool_->Exec("DROP TABLE zz_crs_gone");
    auto r = Send("GET", c.path);
    // Restored before anything is asserted, because a fatal assertion returns at once and would
    // leave the bank with the view. The view goes first, since the rename needs its name.
    pool_->Exec("DROP VIEW " + c.table);
    pool_->Exec("RENAME TABLE zz_crs_keep TO " + c.table);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 500) << c.path;
    if (c.download) {
      EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << c.path;
      // Downloads answer with plain text ending in a line break; the list routes below answer with
      // JSON and code 50.
      EXPECT_EQ(r->body, c.text + kind + "\n") << c.path;
    } else {
      const json::Json j = json::Json::parse(r->body);
      EXPECT_EQ(j["responseCode"], "50") << c.path;
      EXPECT_EQ(j["responseDesc"], c.text + kind) << c.path;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The failed exports must clean up as well, so the same wait applies.
    while (!NoWork() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(NoWork()) << c.path;
  }
  // Each table is back as it was: the downloads answer again.
  for (const char* path : {"/api/crs/domestik/export-xml?tahun=2025", "/api/crs/internasional/export-xml?tahun=2025"}) {
    auto r = Send("GET", path);
    ASSERT_TRUE(r && r->status == 200) << path << ": " << (r ? r->body : "no reply");
  }
}

}  // namespace
}  // namespace rovalt::testing
