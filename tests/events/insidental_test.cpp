// The insidental report through the real server: its text file and archive byte for byte, the
// checks of a save, and that a refused or removed document leaves nothing behind.

#include <algorithm>
#include <fstream>
#include <regex>

#include "events_host.h"

namespace rovalt::testing {
namespace {

// The server and its database live as long as the suite, so reports and files of one test are
// still there in the next. Tests therefore address reports by id or compare with counts taken at
// their start.
class Insidental : public EventsServer {
 protected:
  // The two items carry the awkward input: a reason holding the field separator and a line break,
  // and a date typed day first. Both must be cleaned by the save, as the text file is built from
  // the stored values.
  static json::Json SaveTwoItems(const std::string& extra_jabatan = "") {
    json::Json first = {{"sandi_laporan", "KL001"}, {"tanggal_kejadian", "2025-12-30"}, {"alasan", "a|b\nc"}};
    if (!extra_jabatan.empty()) first["jabatan"] = extra_jabatan;
    json::Json req = {{"periode_data", "2025-12-31"},
                      {"items_0100", {first, {{"sandi_laporan", "KL002"}, {"tanggal_kejadian", "31/12/2025"}}}}};
    return Call("POST", "/api/v1/insidental/save", req.dump());
  }
  // The event code and date are fixed, so two uploads to one report end up with the same archive
  // entry name whatever their file names are. BadInputLosesNothing relies on this to provoke the
  // doubled name.
  static json::Json Upload(const std::string& id, const std::string& bytes, const std::string& name = "surat.pdf") {
    json::Json req = {{"laporan_id", id},
                      {"sandi_laporan", "KL001"},
                      {"tanggal_kejadian", "20251230"},
                      {"file_name", name},
                      {"base64_content", "data:application/pdf;base64," + Base64(bytes)}};
    return Call("POST", "/api/v1/insidental/upload-doc", req.dump());
  }
};

TEST_F(Insidental, FilesAndArchiveByteForByte) {
  const json::Json saved = SaveTwoItems();
  ASSERT_EQ(saved["responseCode"], "00") << saved.dump();
  EXPECT_EQ(saved["responseDesc"], "Sukses menyimpan laporan insidental");
  const std::string id = saved["responseData"]["id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("LINS_20251231_[0-9]{6}"))) << id;
  const auto& items = saved["responseData"]["items_0100"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], id + "_item_1");
  EXPECT_EQ(items[1]["id"], id + "_item_2");
  // A '|' or a line break left in the text would add a field or a line to the generated file, so
  // "a|b\nc" becomes "a b c".
  EXPECT_EQ(items[0]["alasan"], "a b c");
  EXPECT_EQ(items[1]["tanggal_kejadian"], "20251231");  // day-first typed, compact stored
  // Reads the row itself, since the reply alone would not show that the cleaned text was the one
  // stored.
  EXPECT_EQ(Scalar("SELECT alasan FROM rovalt_insidental_items WHERE id = ?", {id + "_item_1"}), "a b c");

  const std::string pdf = SmallPdf("one");
  const json::Json up = Upload(id, pdf);
  ASSERT_EQ(up["responseCode"], "00") << up.dump();
  EXPECT_EQ(up["responseDesc"], "Dokumen berhasil diunggah");
  // The label is the compact event date followed by the event code: 20251230 and KL001. It returns
  // below as the tail of the PDF's entry name.
  EXPECT_EQ(up["responseData"]["keterangan_doc"], "20251230KL001");
  EXPECT_EQ(up["responseData"]["nama_file"], "surat.pdf");

  const std::string bank = Scalar("SELECT TRIM(keyvalue) FROM " + db::QuoteIdent(host_->Sys(), "sys_mysysid") +
                                  " WHERE KEYNAME = 'LBI_SANDI_BANK'");
  // Later expectations in this suite spell out 600123, so a bank generated with another code
  // should stop here and not in a file name comparison.
  ASSERT_EQ(bank, "600123");
  const json::Json gen = Call("GET", "/api/v1/insidental/generate-txt?id=" + id);
  ASSERT_EQ(gen["responseCode"], "00") << gen.dump();
  const auto& d = gen["responseData"];
  EXPECT_EQ(d["txt_file_name"], "LINS-0100-R-I-20251231-" + bank + "-01.txt");
  const std::string txt = d["txt_content"];
  // The +1 keeps the line feed in the line, so the comparison also pins the line ending to a lone
  // LF.
  const std::string line1 = txt.substr(0, txt.find('\n') + 1);
  EXPECT_EQ(line1, "H01|010201|" + bank + "|20251231|LINS|0100||\n");
  const std::string line2 = txt.substr(line1.size(), txt.find('\n', line1.size()) + 1 - line1.size());
  EXPECT_TRUE(line2.starts_with("D01|KL001|20251230|")) << line2;
  // The line closes with a separator, so 28 of them mean 28 fields, counting the leading D01.
  EXPECT_EQ(std::count(line2.begin(), line2.end(), '|'), 28);
  EXPECT_TRUE(line2.ends_with("|1|2|\n")) << line2;
  EXPECT_EQ(d["total_items"], 2);
  EXPECT_EQ(d["total_docs"], 1);
  EXPECT_TRUE(d["missing_docs"].empty());

  auto zip = host_->Send("GET", "/api/v1/insidental/download-zip?id=" + id, "");
  ASSERT_TRUE(zip && zip->status == 200) << (zip ? zip->body : "no reply");
  EXPECT_EQ(zip->get_header_value("Content-Disposition"),
            "attachment; filename=\"LINS_" + bank + "_20251231.zip\"");
  const auto entries = ZipEntriesOf(zip->body);
  ASSERT_EQ(entries.size(), 2u);
  // The first local header: deflated, time and date fields zero.
  ASSERT_GT(zip->body.size(), 14u);
  // In a ZIP local header the method takes bytes 8 and 9, the time 10 and 11, the date 12 and 13;
  // method 8 is deflate, low byte first. The explicit length 6 is needed because a string built
  // from the bare literal would end at its first zero byte.
  EXPECT_EQ(zip->body.substr(8, 6), std::string("\x08\0\0\0\0\0", 6));
  EXPECT_EQ(entries[0].first, d["txt_file_name"]);
  EXPECT_EQ(entries[0].second, txt);
  // The entry name is built from the report and the event label; the uploaded name surat.pdf does
  // not appear in it.
  EXPECT_EQ(entries[1].first, "LINS-0200-R-I-20251231-" + bank + "-01-20251230KL001.pdf");
  EXPECT_EQ(entries[1].second, pdf);

  // Twice over the same report: the same text.
  EXPECT_EQ(Call("GET", "/api/v1/insidental/generate-txt?id=" + id)["responseData"]["txt_content"], txt);
}

TEST_F(Insidental, SavesRefuseWhatWouldSpoilFileNames) {
  // Each case breaks one field and leaves the others valid or absent, so the reply has to name
  // that field and quote the value as sent.
  const std::pair<json::Json, std::string> cases[] = {
      {{{"periode_data", "2025-02-30"}}, "periode_data tidak valid: 2025-02-30"},
      {{{"periode_data", ""}}, "periode_data tidak valid: "},
      {{{"periode_data", "2025-12-31"}, {"jenis_pelaporan", "X"}}, "jenis_pelaporan tidak valid: X"},
      {{{"periode_data", "2025-12-31"}, {"kode_sektor", "01020"}}, "kode_sektor tidak valid: 01020"},
      {{{"periode_data", "2025-12-31"}, {"kode_jenis_usaha", "1/"}}, "kode_jenis_usaha tidak valid: 1/"},
  };
  // The checksum covers the whole table, so equal values before and after show that no refused
  // save added or altered a report row.
  const std::string before = Checksum("rovalt_insidental_laporan");
  for (const auto& [req, desc] : cases) {
    const json::Json r = Call("POST", "/api/v1/insidental/save", req.dump());
    // _status is the HTTP status, put into the JSON by Call; responseCode is the server's own code
    // from the body. Both are checked because they are separate values.
    EXPECT_EQ(r["_status"], 400) << req.dump();
    EXPECT_EQ(r["responseCode"], "40") << req.dump();
    EXPECT_EQ(r["responseDesc"], desc);
  }
  EXPECT_EQ(Checksum("rovalt_insidental_laporan"), before);
  const json::Json empty = Call("POST", "/api/v1/insidental/save", "");
  EXPECT_EQ(empty["responseCode"], "40");
  // Just the prefix is compared; what follows it is the detail of the parse failure.
  EXPECT_TRUE(empty["responseDesc"].get<std::string>().starts_with("Format request tidak valid: ")) << empty.dump();
}

TEST_F(Insidental, BadInputLosesNothing) {
  const json::Json saved = SaveTwoItems();
  ASSERT_EQ(saved["responseCode"], "00") << saved.dump();
  const std::string id = saved["responseData"]["id"];
  // Taken as a baseline because another test of this suite may already have left a document in the
  // shared folder.
  const size_t files = FilesIn("vozav/insidental");
  const std::string docs_before = Scalar("SELECT COUNT(*) FROM rovalt_insidental_docs");

  // The upload is correct Base64 but its content is not a PDF, so the refusal must come from
  // looking at the decoded bytes. Neither a file nor a row may remain.
  const json::Json hello = Upload(id, "hello");
  EXPECT_EQ(hello["_status"], 500);
  EXPECT_EQ(hello["responseCode"], "50");
  EXPECT_EQ(hello["responseDesc"], "berkas bukan dokumen PDF");
  EXPECT_EQ(FilesIn("vozav/insidental"), files);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_docs"), docs_before);

  // A row the database refuses (a name longer than its column) takes its written file with it.
  const json::Json long_name = Upload(id, SmallPdf("long"), std::string(300, 'n') + ".pdf");
  EXPECT_EQ(long_name["responseCode"], "50");
  EXPECT_EQ(long_name["responseDesc"], "gagal mencatat dokumen ke database: isian nama_file melebihi panjang kolom");
  EXPECT_EQ(FilesIn("vozav/insidental"), files);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_docs"), docs_before);

  // A re-save that the database refuses (a position longer than its column) changes nothing.
  const std::string items = Checksum("rovalt_insidental_items"), heads = Checksum("rovalt_insidental_laporan");
  json::Json again = {{"id", id}, {"periode_data", "2025-12-31"}, {"nomor_surat", "ganti"},
                      {"items_0100", {{{"sandi_laporan", "KL009"}, {"jabatan", std::string(17, 'J')}}}}};
  const json::Json refused = Call("POST", "/api/v1/insidental/save", again.dump());
  EXPECT_EQ(refused["_status"], 500);
  EXPECT_EQ(refused["responseCode"], "50");
  EXPECT_EQ(refused["responseDesc"], "gagal menyimpan item laporan: isian jabatan melebihi panjang kolom");
  EXPECT_EQ(Checksum("rovalt_insidental_items"), items);
  EXPECT_EQ(Checksum("rovalt_insidental_laporan"), heads);

  // Two documents; one file removed behind the server's back: the download names it.
  ASSERT_EQ(Upload(id, SmallPdf("a"), "satu.pdf")["responseCode"], "00");
  const json::Json second = Upload(id, SmallPdf("b"), "dua.pdf");
  ASSERT_EQ(second["responseCode"], "00");
  const std::string stored = second["responseData"]["file_path"];
  // The path is joined to the upload base further down, and joining an absolute path would replace
  // the base, so the removal would reach outside the test's folder.
  ASSERT_FALSE(stored.starts_with("/")) << stored;
  // Counts satu.pdf and dua.pdf; the two uploads refused above must not show up here.
  EXPECT_EQ(FilesIn("vozav/insidental"), files + 2);
  // Two documents of one event and date would share an entry name the portal reads.
  auto doubled = host_->Send("GET", "/api/v1/insidental/download-zip?id=" + id, "");
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->status, 500);
  // Both uploads carry KL001 and 20251230, so they map to one name. The download stops with an
  // error and does not send an archive with two equal entries.
  EXPECT_EQ(doubled->body, "nama berkas ganda LINS-0200-R-I-20251231-600123-01-20251230KL001.pdf\n");
  // Both rows stay, so the names still clash. The next download nevertheless complains about
  // dua.pdf, which shows that the unreadable document is reported ahead of the doubled name.
  std::filesystem::remove(host_->UploadBase() / stored);
  auto zip = host_->Send("GET", "/api/v1/insidental/download-zip?id=" + id, "");
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->status, 500);
  EXPECT_EQ(zip->body, "dokumen dua.pdf tidak dapat dibaca\n");
  // Unlike the download, the text route still returns its data and lists the missing and the
  // doubled documents side by side. Missing ones go by their uploaded name, doubled ones by their
  // entry name.
  const json::Json gen = Call("GET", "/api/v1/insidental/generate-txt?id=" + id);
  EXPECT_EQ(gen["responseData"]["missing_docs"], json::Json::array({"dua.pdf"}));
  EXPECT_EQ(gen["responseData"]["duplicate_docs"], json::Json::array({"LINS-0200-R-I-20251231-600123-01-20251230KL001.pdf"}));

  // Deleting the report takes its rows and both its files.
  ASSERT_EQ(Upload(id, SmallPdf("c"), "tiga.pdf")["responseCode"], "00");
  // Three document rows now stand against two files: satu.pdf and tiga.pdf are on disk, dua.pdf
  // was removed above. The delete must therefore cope with a row whose file is already gone.
  EXPECT_EQ(FilesIn("vozav/insidental"), files + 2);
  const json::Json del = Call("DELETE", "/api/v1/insidental/delete?id=" + id);
  EXPECT_EQ(del["responseCode"], "00") << del.dump();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_docs WHERE laporan_id = ?", {id}), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_items WHERE laporan_id = ?", {id}), "0");
  // Back at the baseline, so the delete took this report's files and left those of other reports
  // alone.
  EXPECT_EQ(FilesIn("vozav/insidental"), files);
  EXPECT_EQ(Call("GET", "/api/v1/insidental/detail?id=" + id)["responseCode"], "04");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// A suite of its own gets a fresh server and database, which lets its tests expect absolute
// numbers, such as two reports in a period or no files at all.
class InsidentalStore : public EventsServer {};

// Two new reports of one period saved within the same second keep apart.
TEST_F(InsidentalStore, NewReportsNeverTakeOverStoredOnes) {
  // No id is sent, so each post asks for a new report even though the two bodies are identical.
  const std::string body = json::Json{{"periode_data", "2025-03-31"}, {"items_0100", {{{"sandi_laporan", "KL003"}}}}}.dump();
  const json::Json a = Call("POST", "/api/v1/insidental/save", body);
  const json::Json b = Call("POST", "/api/v1/insidental/save", body);
  ASSERT_EQ(a["responseCode"], "00") << a.dump();
  ASSERT_EQ(b["responseCode"], "00") << b.dump();
  const std::string ida = a["responseData"]["id"], idb = b["responseData"]["id"];
  EXPECT_NE(ida, idb);
  // The suffix is expected just when both saves drew the same base id. If the clock moved on
  // between them the ids differ by themselves, and the test must pass then too.
  if (idb.starts_with(ida)) { EXPECT_EQ(idb, ida + "_2"); }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_laporan WHERE periode_data = '2025-03-31'"), "2");
  // Each report keeps its own single item; had the second save taken over the first, this count or
  // the one above would be off.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rovalt_insidental_items WHERE laporan_id = ?", {ida}), "1");

  // Saved again under its id: the same row, its creation and status kept, its lines replaced.
  host_->pool->Exec("UPDATE rovalt_insidental_laporan SET created_at = '2025-01-02 03:04:05', status = 'KIRIM' WHERE id = ?",
                    {ida});
  // The body leaves out the items, the status and the creation time. Missing items mean an empty
  // list, so the old line goes, while status and creation time must come from the stored row.
  const json::Json again = Call("POST", "/api/v1/insidental/save",
                                json::Json{{"id", ida}, {"periode_data", "2025-03-31"}, {"nomor_surat", "S-1"}}.dump());
  ASSERT_EQ(again["responseCode"], "00") << again.dump();
  // The stored time is returned with its digits unchanged and the +07:00 offset attached; it is
  // not shifted.
  EXPECT_EQ(again["responseData"]["created_at"], "2025-01-02T03:04:05+07:00");
  EXPECT_EQ(again["responseData"]["status"], "KIRIM");
  EXPECT_EQ(again["responseData"]["nomor_surat"], "S-1");
  EXPECT_TRUE(again["responseData"]["items_0100"].is_null());
  EXPECT_FALSE(again["responseData"]["updated_at"].get<std::string>().empty());
}

TEST_F(InsidentalStore, RefusesDocumentsOverTwentyMiB) {
  std::string big = SmallPdf("big");
  // One byte over the bound, 20971521 bytes, which Base64 turns into 27962028 characters. The
  // server must accept a request of that size for the route to answer in its own words. The PDF
  // header stays in front, so size is the reason for the refusal.
  big.resize((20u << 20) + 1, 'x');
  const json::Json r = Call("POST", "/api/v1/insidental/upload-doc",
                            json::Json{{"laporan_id", "LINS_X"}, {"file_name", "besar.pdf"}, {"base64_content", Base64(big)}}.dump());
  EXPECT_EQ(r["_status"], 500);
  EXPECT_EQ(r["responseCode"], "50");
  EXPECT_EQ(r["responseDesc"], "berkas PDF melebihi batas 20 MiB");
  EXPECT_EQ(FilesIn("vozav/insidental"), 0u);
}

// A reconnect may land on a database without the report tables: they are made there again.
TEST_F(InsidentalStore, TablesReturnAfterReconnect) {
  // The tables belong to two different reports, so the check covers more than the insidental
  // tables being made again.
  for (const char* t : {"rovalt_insidental_docs", "rovalt_saft_items_01b"})
    host_->pool->Exec("DROP TABLE " + db::QuoteIdent(t));
  auto cfg = host_->Send("GET", "/api/config", "");
  ASSERT_TRUE(cfg && cfg->status == 200) << (cfg ? cfg->body : "no reply");
  // The settings are posted back exactly as read; the save itself sets off the reconnect, with no
  // value changed.
  auto saved = host_->Send("POST", "/api/config", cfg->body);
  ASSERT_TRUE(saved && saved->status == 200) << (saved ? saved->body : "no reply");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto present = [] {
    return Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN "
                  "('rovalt_insidental_docs', 'rovalt_saft_items_01b')") == "2";
  };
  // The tables may appear after the reply to the save, so the test polls every 50 ms, for at most
  // 30 seconds, and goes on as soon as both exist.
  while (!present() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(present()) << host_->Out();
  // The server's output must also show that the active database pointer was renewed, which ties
  // the returned tables to the reconnect.
  EXPECT_NE(host_->Out().find("Memperbarui pointer database aktif"), std::string::npos);
}

}  // namespace
}  // namespace rovalt::testing
