// The narrative suggestions: offline templates through both routes, the scenario and rule
// choices, and the bank's name worked into the texts.

#include <map>

#include "events_host.h"
#include "modules/events/smart_narrative_texts.h"

namespace rovalt::testing {
namespace {

TEST(NarrativeTexts, EntriesPerScenario) {
  std::map<std::string, int> per;
  // A group seen for the first time starts at 0 in the map, so the increment needs no setup.
  // Comparing whole maps then reports a missing group, an extra one or a wrong count alike.
  for (size_t i = 0; i < events::kNarrativeTextCount; ++i) ++per[events::kNarrativeTexts[i].group];
  const std::map<std::string, int> want = {{"SAFT_A", 5}, {"SAFT_B", 4}, {"SAFT_C", 5}, {"INS_1", 2},
                                           {"INS_2", 2},  {"INS_3", 2},  {"INS_4", 2},  {"PKAP", 2},
                                           {"LSF_L02", 1}, {"LSF_R02", 2}, {"LSF_R03", 3}, {"LSF_R04", 2},
                                           {"LSF_R05", 3}};
  EXPECT_EQ(per, want);
}

// Adds nothing to EventsServer; it gives these tests a suite name of their own.
class Narrative : public EventsServer {};

// Keeps the order of the answer, so comparing the result with a list also pins the order of the
// suggestions.
std::vector<std::string> Keys(const json::Json& data) {
  std::vector<std::string> out;
  for (const auto& s : data["suggestions"]) out.push_back(s["field_key"]);
  return out;
}

TEST_F(Narrative, BothRoutesAnswerAlike) {
  // The padded module and the lower-case form code are deliberate: the answer must carry them back
  // as LSF and R03.
  const std::string body = R"({"modul":" lsf ","kode_form":"r03"})";
  const json::Json a = Call("POST", "/api/v1/smart-narrative/generate", body);
  const json::Json b = Call("POST", "/api/smart-narrative/generate", body);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a["responseCode"], "00") << a.dump();
  EXPECT_EQ(a["responseDesc"], "Sukses menghasilkan saran narasi standar POJK");
  EXPECT_EQ(a["responseData"]["modul"], "LSF");
  EXPECT_EQ(a["responseData"]["kode_form"], "R03");
  // Checks that the key is absent, which a null value would not satisfy.
  EXPECT_FALSE(a["responseData"].contains("summary_notes"));
  EXPECT_EQ(Keys(a["responseData"]), (std::vector<std::string>{"program_produk", "program_kapasitas", "program_tata_kelola"}));
}

TEST_F(Narrative, ScenariosRulesAndBankName) {
  struct Case {
    json::Json req;
    std::vector<std::string> keys;
    std::string first_opening;
  };
  // The first case names a work unit, and its text must open with `KC Utama`. The teller case
  // sends no context, so a general branch wording stands in. The INSIDENTAL and PMDK cases share
  // their keys and differ in the opening only, which is what tells the chosen rule. R01 has no
  // texts and expects an empty list.
  const std::vector<Case> cases = {
      {{{"modul", "SAFT"}, {"topic", "pemindahbukuan"}, {"context_data", {{"divisi_unit_kerja", "KC Utama"}, {"nama_pelaku", " Budi "}}}},
       {"deskripsi_fraud", "ket_kelemahan", "ket_tindakan", "ket_perbaikan"},
       "Penyalahgunaan hak akses otorisasi sistem core banking di KC Utama"},
      {{{"modul", "saft"}, {"topic", "kasir_teller"}},
       {"deskripsi_fraud", "ket_kelemahan", "ket_tindakan", "ket_perbaikan", "tindak_lanjut_ljk"},
       "Ditemukan selisih fisik kas dan tindak penggelapan uang setoran nasabah di Kantor Cabang / Unit Pelayanan Kas yang dilakukan oleh staf operasional/teller"},
      {{{"modul", "INSIDENTAL"}, {"topic", "kantor_kas"}, {"context_data", {{"sandi_laporan", "KL001"}}}},
       {"alasan", "langkah_perbaikan"},
       "Rencana pemindahan alamat kantor layanan/kantor kas"},
      {{{"modul", "INSIDENTAL"}, {"context_data", {{"sandi_laporan", "KL002"}}}},
       {"alasan", "langkah_perbaikan"},
       "Berdasarkan Keputusan Rapat Umum Pemegang Saham (RUPS) Luar Biasa"},
      {{{"modul", "PMDK"}, {"context_data", {{"sandi_laporan", "KL010"}}}},
       {"alasan", "langkah_perbaikan"},
       "Terjadi peristiwa insidental operasional"},
      {{{"modul", "PMDK"}}, {"alasan", "langkah_perbaikan"}, "Terjadi gangguan interkoneksi jaringan utama"},
      {{{"modul", "EKAP"}}, {"pihak_rekomendasi", "evaluasi_kinerja_ap"}, "Komite Audit PT BPR DEMO SEJAHTERA merekomendasikan"},
      {{{"modul", "LSF"}, {"kode_form", "R01"}}, {}, ""},
  };
  for (const Case& c : cases) {
    const json::Json r = Call("POST", "/api/v1/smart-narrative/generate", c.req.dump());
    // Fatal, because the lines below read into the response data.
    ASSERT_EQ(r["responseCode"], "00") << r.dump();
    const json::Json& d = r["responseData"];
    EXPECT_EQ(Keys(d), c.keys) << c.req.dump();
    // Matters most for the R01 case: no suggestions must still be an empty array and not null.
    EXPECT_TRUE(d["suggestions"].is_array());
    // Leaves before suggestions[0] is read, which does not exist for an empty list.
    if (c.keys.empty()) continue;
    EXPECT_EQ(d["bank_name"], "PT BPR DEMO SEJAHTERA");
    // Compares the opening only, so the rest of a text can be reworded without touching this
    // table.
    EXPECT_TRUE(d["suggestions"][0]["suggested_text"].get<std::string>().starts_with(c.first_opening))
        << d["suggestions"][0]["suggested_text"];
    // The bank's name has to appear in each suggestion of the answer, not just in the first.
    for (const auto& s : d["suggestions"])
      EXPECT_NE(s["suggested_text"].get<std::string>().find("PT BPR DEMO SEJAHTERA"), std::string::npos)
          << s["suggested_text"];
  }
  // Repeats the first case to look inside its text: the culprit's name was sent as ` Budi ` and
  // must be worked in without the spaces.
  const json::Json saft = Call("POST", "/api/v1/smart-narrative/generate", cases[0].req.dump());
  EXPECT_NE(saft["responseData"]["suggestions"][0]["suggested_text"].get<std::string>().find("(Pelaku: Sdr. Budi)"),
            std::string::npos);
}

TEST_F(Narrative, RefusesOtherModules) {
  const json::Json r = Call("POST", "/api/smart-narrative/generate", R"({"modul":"RBB"})");
  // An unsupported module is answered as a failed generation, with status 500 and code 50. A
  // module of the wrong type, as in the next request, counts as bad input and gets code 40.
  EXPECT_EQ(r["_status"], 500);
  EXPECT_EQ(r["responseCode"], "50");
  EXPECT_EQ(r["responseDesc"],
            "Gagal menghasilkan narasi cerdas: modul pelaporan 'RBB' belum didukung oleh Smart Narrative Engine");
  const json::Json bad = Call("POST", "/api/smart-narrative/generate", R"({"modul":5})");
  EXPECT_EQ(bad["responseCode"], "40");
  // Only a signed-in user reaches the texts.
  auto anon = host_->Send("POST", "/api/v1/smart-narrative/generate", R"({"modul":"LSF"})", false);
  // The reply is a pointer-like result, so it is tested before its status is read.
  ASSERT_TRUE(anon);
  EXPECT_EQ(anon->status, 401);
}

}  // namespace
}  // namespace rovalt::testing
