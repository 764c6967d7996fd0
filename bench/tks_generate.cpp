// Upload-file generation benchmark: GenerateVozavTxtFiles of a fully assessed report (43
// TKSBPRKS files, every score and note filled) next to writing the same 43 byte strings to a
// fresh folder and zipping them with libzip directly, in turn for 100 rounds; then the clean-up
// rule: a planted run folder older than 24 hours is gone and every other run folder is younger.
// Prints the verdict (target: at most 1.5x the direct write).
// `bench_tks_generate direct <reply.json>`: only the direct reference, 100 runs, over the files of
// a saved POST /generate-txt reply (what bench/tks_generate.sh measures the route against).
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_env.h"
#include "pkg/response/json.h"
#include "modules/tks/tks_catalogue.h"
#include "modules/tks/tks_vozav.h"

namespace fs = std::filesystem;
using namespace rovalt;
using namespace rovalt::tks;

namespace {

TksFullData Report() {
  TksFullData d;
  d.header.periode = "20251231";
  d.header.sandi_bank = "600123";
  d.header.nama_bank = "PT BPR Demo Sejahtera";
  d.header.total_aset = 90000000000;
  d.header.jenis_laporan = "0";
  d.header.peringkat_komposit_risiko = 2;
  d.header.peringkat_komposit_gcg = 2;
  d.header.analisis_umum_risiko = std::string(400, 'r');
  d.header.analisis_umum_gcg = std::string(400, 'g');
  for (const auto& p : RiskCatalogue()) {
    RiskPillarResult r;
    r.pillar_num = p.pillar_num;
    r.tingkat_risiko_inheren = r.tingkat_kpmr = r.tingkat_risiko_netto = 2;
    r.analisis = "Analisis pilar " + std::to_string(p.pillar_num);
    r.inheren_scores = ScoreMap{};
    r.kpmr_scores = ScoreMap{};
    for (const auto& i : p.inheren) (*r.inheren_scores)[i.code] = {i.code, 2, 12.345, "Catatan penilaian"};
    for (const auto& i : p.kpmr) (*r.kpmr_scores)[i.code] = {i.code, 2, 0, "Catatan penilaian"};
    d.risk_pillars.push_back(std::move(r));
  }
  for (const auto& f : GcgCatalogue()) {
    GcgFactorResult g;
    g.factor_num = f.factor_num;
    g.code = f.code;
    g.total_nilai_faktor = 1.4;
    g.scores = ScoreMap{};
    for (const auto& i : f.indicators) (*g.scores)[i.code] = {i.code, 2, 0, "Keterangan indikator"};
    d.gcg_factors.push_back(std::move(g));
  }
  return d;
}

void Direct(const fs::path& dir, const std::vector<GeneratedFileItem>& files) {
  fs::create_directory(dir);
  for (const auto& f : files) std::ofstream(dir / f.filename, std::ios::binary) << f.preview;
  int err = 0;
  zip_t* za = zip_open((dir / "direct.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& f : files) {
    zip_source_t* s = zip_source_file(za, (dir / f.filename).c_str(), 0, -1);
    const zip_int64_t i = zip_file_add(za, f.filename.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  }
  zip_close(za);
}

// Median of 100 direct runs over `files`, each into a fresh folder under `tmp`.
double DirectMedian(const fs::path& tmp, const std::vector<GeneratedFileItem>& files) {
  std::vector<double> direct;
  for (int i = 0; i < 100; ++i) {
    const fs::path dir = tmp / ("direct_" + std::to_string(i));
    const auto t0 = bench::Clock::now();
    Direct(dir, files);
    direct.push_back(std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count());
    fs::remove_all(dir);
  }
  return bench::Median(direct);
}

int DirectOverReply(const char* reply_path) {
  std::ifstream in(reply_path, std::ios::binary);
  const json::Json reply = json::Json::parse(std::string((std::istreambuf_iterator<char>(in)), {}));
  std::vector<GeneratedFileItem> files;
  for (const auto& f : reply.at("data").at("files")) {
    GeneratedFileItem it;
    it.filename = f.at("filename").get<std::string>();
    it.preview = f.at("preview").get<std::string>();
    files.push_back(std::move(it));
  }
  std::printf("DIRECT_MS %.3f (%zu files)\n", DirectMedian(fs::temp_directory_path(), files), files.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "direct") return DirectOverReply(argv[2]);
  const fs::path tmp = fs::temp_directory_path();
  const fs::path old = tmp / "tks_vozav_1";
  fs::create_directories(old);
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));

  const TksFullData report = Report();
  VozavPaper paper;
  paper.roa = 1.3, paper.peringkat_roa = 2, paper.bopo = 88, paper.peringkat_bopo = 2, paper.nim = 5.1;
  paper.rasio_kpmm = 14.2, paper.peringkat_kpmm = 1, paper.rasio_modal_inti = 10.5, paper.peringkat_modal_inti = 1;

  const std::vector<GeneratedFileItem> files =
      GenerateVozavTxtFiles(report, paper, "ALL", "", {}).files;
  int round = 0;
  const bench::Rounds r = bench::Alternate(
      100, [&] { GenerateVozavTxtFiles(report, paper, "ALL", "", {}); },
      [&] {
        const fs::path dir = tmp / ("direct_" + std::to_string(round++));
        Direct(dir, files);
        fs::remove_all(dir);
      });
  size_t bytes = 0;
  for (const auto& f : files) bytes += f.preview.size();
  std::printf("files %zu, %zu bytes\n", files.size(), bytes);
  bench::PrintVerdict("GenerateVozavTxtFiles / direct write + libzip", r, 1.5);

  int runs = 0, too_old = 0;
  for (const auto& e : fs::directory_iterator(tmp)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("tks_vozav_", 0) != 0) continue;
    ++runs;
    if (fs::file_time_type::clock::now() - fs::last_write_time(e.path()) > std::chrono::hours(24)) ++too_old;
  }
  std::printf("run folders left %d, older than 24 h %d (planted one %s)\n", runs, too_old,
              fs::exists(old) ? "still there" : "removed");
  return too_old == 0 ? 0 : 1;
}
