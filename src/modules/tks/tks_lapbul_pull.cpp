// The pull of LAPBUL figures into an assessment (TksService::TarikDataLapbul), read through the
// LAPBUL data service only.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "modules/tks/tks_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using lapbulsync::Service;

using utils::Lower;

// The format must hold exactly two floating-point conversions, since nothing checks it against the
// arguments. Text beyond 159 characters is cut off.
std::string Fmt(const char* fmt, double a, double b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Row ids: the time in nanoseconds, strictly increasing within one pull.
class RowIds {
 public:
  std::string Next() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Two calls within one clock tick, or a clock that steps back, still give a larger id: with
    // last_ at 1000 and now at 1000 the result is 1001.
    last_ = std::max(now, last_ + 1);
    return std::to_string(last_);
  }

 private:
  int64_t last_ = 0;
};

// The first value above 0 among the keys, else 0. The system's own Form 00_8 positions come
// first; the other spellings are those older reports carry.
double Ratio(const std::map<std::string, double>& r, std::initializer_list<const char*> keys) {
  // The order of the keys decides. A key that is present with 0 or a negative value is passed
  // over: "0203" = 0 and "NPL_NET" = 2.1 gives 2.1.
  for (const char* k : keys) {
    auto it = r.find(k);
    if (it != r.end() && it->second > 0) return it->second;
  }
  return 0;
}

// Creates the map when the factor or pillar has none yet, and replaces a score already held under
// the code, including one the user entered.
void Put(std::optional<ScoreMap>& m, const std::string& code, int skor, double rasio, std::string ket) {
  if (!m) m = ScoreMap{};
  (*m)[code] = TksIndicatorScore{code, skor, rasio, std::move(ket)};
}

}  // namespace

// Lays the figures found for the period over the existing assessment, recalculates the composites
// and returns the result; it makes no save call itself. Each source that was used adds an entry to
// `sources`, from which the message is built.
TarikLapbulResponse TksService::TarikDataLapbul(const Context& ctx, const std::string& periode) {
  const Target t = getDB();
  if (!t.pool || !lapbul_) throw Error("koneksi database belum diinisialisasi");
  Service& lb = *lapbul_;
  const Service::ReportRef ref = lb.FindReportForPeriod(ctx, periode, Service::ReportScope::AnyPeriod);
  if (ref.prefix.empty())
    throw Error("tidak ditemukan data Lapbul yang sudah diproses di database pelaporan");

  // Starting from the existing assessment keeps whatever the sources below do not supply.
  TksFullData d = GetLaporanByPeriode(ctx, periode);
  // `h` refers into `d`, so it must not be used after `d` is moved into the result at the end.
  TksLaporanHeader& h = d.header;
  std::vector<std::string> sources;

  if (auto f = lb.ReadForm00(ctx, ref.prefix)) {
    if (!f->nama_bpr.empty()) h.nama_bank = f->nama_bpr;
    if (!f->alamat_bpr.empty()) h.alamat_bank = f->alamat_bpr;
    if (!f->no_telepon.empty()) h.no_telp_bank = f->no_telepon;
    if (!f->sandi_bpr.empty()) h.sandi_bank = f->sandi_bpr;
    sources.push_back("Data Pokok (Form 0000)");
  }

  // 0 stands for "not found" in all of these, and the steps below test for it before dividing or
  // scoring.
  double total_aset = 0, aset_produktif = 0, kredit = 0, modal_inti = 0;
  if (auto rows = lb.ReadPositions(ctx, ref.prefix, "01")) {
    for (const auto& r : *rows) {
      // For loans and core capital the first row with a non-zero amount wins. With 1104000000 =
      // 500 followed by 1105000000 = 80, `kredit` stays 500.
      if (r.sandi_pos == "1000000000")
        total_aset = r.jumlah;
      else if (r.sandi_pos == "1100000000" || r.sandi_pos == "1100")
        aset_produktif = r.jumlah;
      else if ((r.sandi_pos == "1104000000" || r.sandi_pos == "1105000000") && kredit == 0)
        kredit = r.jumlah;
      else if ((r.sandi_pos == "3000000000" || r.sandi_pos == "3100000000") && modal_inti == 0)
        modal_inti = r.jumlah;
    }
    // Only positive figures replace the header's, with decimals cut off. The weight class is then
    // derived from the header, so it may combine a pulled figure with one already there.
    if (total_aset > 0) h.total_aset = static_cast<int64_t>(total_aset);
    if (modal_inti > 0) h.modal_inti = static_cast<int64_t>(modal_inti);
    h.bobot_bpr = CalculateBobotBPR(h.modal_inti, h.total_aset);
    sources.push_back("Neraca & Modal Inti (Form 0100)");
  }

  double npl = 0, bopo = 0, cash = 0, ldr = 0;
  if (auto r = lb.ReadRatios0008(ctx, ref.prefix)) {
    npl = Ratio(*r, {"0203", "NPL_NET", "NPL NET", "0421231", "NPL", "1102"});
    bopo = Ratio(*r, {"0402", "BOPO", "0421310", "1201"});
    cash = Ratio(*r, {"0502", "CR", "CASH_RATIO", "CASH RATIO", "0421410", "1301"});
    ldr = Ratio(*r, {"0501", "LDR", "0421420", "1302"});
  }

  // Makes sure the result holds an object even when no officer form can be read.
  if (d.transparansi.is_null()) d.transparansi = json::Json::object();
  RowIds ids;
  if (auto rows = lb.ReadOfficers(ctx, ref.prefix, "00_2")) {
    json::Json direksi = json::Json::array(), komisaris = json::Json::array();
    for (const auto& r : *rows) {
      if (r.nama.empty()) continue;
      const std::string jab(utils::TrimSpace(r.jabatan));
      // A position code starting with 2, or "komisaris" anywhere in the remark, puts the person on
      // the board of commissioners; everyone else counts as a director. The code is trimmed first
      // so that a leading space cannot hide the digit.
      const bool kom =
          (!jab.empty() && jab[0] == '2') || Lower(r.keterangan).find("komisaris") != std::string::npos;
      json::Json row = {{"id", ids.Next()},      {"nama", r.nama},
                        {"nik", r.nik},          {"jabatan", r.jabatan},
                        {"tugas", r.keterangan}, {"kode_komponen", kom ? "012000000000" : "011000000000"}};
      (kom ? komisaris : direksi).push_back(std::move(row));
    }
    // An empty list leaves the existing table alone; otherwise the table is replaced as a whole.
    // The size is read before the list is moved away.
    if (!direksi.empty()) {
      sources.push_back("Direksi (" + std::to_string(direksi.size()) + " orang)");
      d.transparansi["A0110"] = std::move(direksi);
    }
    if (!komisaris.empty()) {
      sources.push_back("Dewan Komisaris (" + std::to_string(komisaris.size()) + " orang)");
      d.transparansi["A0120"] = std::move(komisaris);
    }
  }
  if (auto rows = lb.ReadOfficers(ctx, ref.prefix, "00_3")) {
    json::Json komite = json::Json::array();
    for (const auto& r : *rows) {
      if (r.nama.empty()) continue;
      // Committee, expertise and independence are the same fixed values for each person; name, NIK
      // and position come from the form.
      komite.push_back({{"id", ids.Next()},
                        {"kode_komponen", "013200000000"},
                        {"nama", r.nama},
                        {"nik", r.nik},
                        {"komite", "Komite Tata Kelola"},
                        {"jabatan", r.jabatan},
                        {"keahlian", "Perbankan/Keuangan"},
                        {"independensi", "1"}});
    }
    if (!komite.empty()) {
      sources.push_back("Komite/Organ Pelaksana (" + std::to_string(komite.size()) + " orang)");
      d.transparansi["A0132"] = std::move(komite);
    }
  }

  for (auto& p : d.risk_pillars) {
    if (p.pillar_num == 1) {
      if (!p.inheren_scores) p.inheren_scores = ScoreMap{};
      if (total_aset > 0 && aset_produktif > 0) {
        const double ratio = aset_produktif / total_aset * 100;
        // Below 70 percent scores 3, otherwise 2: 650 of 1,000 is 65 percent and scores 3.
        Put(p.inheren_scores, "1211", ratio < 70 ? 3 : 2, RoundTo(ratio, 2),
            Fmt("Aset Produktif Rp %.0f dari Total Aset Rp %.0f", aset_produktif, total_aset));
      }
      if (aset_produktif > 0 && kredit > 0)
        Put(p.inheren_scores, "1212", 2, RoundTo(kredit / aset_produktif * 100, 2),
            Fmt("Total Kredit Rp %.0f thd Aset Produktif Rp %.0f", kredit, aset_produktif));
      if (npl > 0) {
        // Each limit belongs to the worse score: 2.5 scores 3, 2.49 scores 2 and anything below
        // 1.5 scores 1.
        const int skor = npl >= 5 ? 5 : npl >= 3.5 ? 4 : npl >= 2.5 ? 3 : npl >= 1.5 ? 2 : 1;
        Put(p.inheren_scores, "1222", skor, npl, "NPL Netto realisasi Lapbul posisi " + ref.periode);
      }
    } else if (p.pillar_num == 2 && bopo > 0) {
      // The limits are inclusive here too: 75 scores 2, 85 scores 3 and 95 scores 5.
      const int skor = bopo >= 95 ? 5 : bopo >= 85 ? 3 : bopo >= 75 ? 2 : 1;
      Put(p.inheren_scores, "2211", skor, bopo, "BOPO realisasi Lapbul posisi " + ref.periode);
    } else if (p.pillar_num == 4 && (cash > 0 || ldr > 0)) {
      // The cash ratio is the recorded value, and the LDR only when the cash ratio is 0. The score
      // is a fixed 2.
      Put(p.inheren_scores, "4211", 2, cash != 0 ? cash : ldr,
          Fmt("Cash Ratio: %.2f%%, LDR: %.2f%%", cash, ldr) + " posisi " + ref.periode);
    }
  }

  // Only a count that was read and found nothing attests factor 9; a Form 13 without the
  // excess column leaves the user's scores.
  if (auto excess = lb.CountLendingLimitExcess(ctx, ref.prefix); excess && *excess == 0) {
    for (auto& f : d.gcg_factors) {
      if (f.factor_num != 9) continue;
      Put(f.scores, "S0901", 1, 0, "Tidak terdapat pelampauan BMPK pada laporan Lapbul");
      Put(f.scores, "P0901", 1, 0, "SOP dan limit BMPK dipatuhi secara konsisten");
      Put(f.scores, "H0901", 1, 0, "Hasil pengawasan menunjukkan 0 pelanggaran BMPK");
      f.kesimpulan =
          "Tidak terdapat pelampauan maupun pelanggaran terhadap batas maksimum pemberian kredit (BMPK).";
    }
    sources.push_back("Faktor 9 BMPK (Skor 1 - Bebas Pelanggaran)");
  }

  // Must follow all the Put calls and the update of the weight class, because the composites are
  // calculated from both.
  const GcgComposite g = CalculateCompositeGcg(d.gcg_factors, h.bobot_bpr, h.status_audit_ekstern == 1);
  const RiskComposite r = CalculateCompositeRisk(d.risk_pillars);
  d.gcg_factors = g.factors;
  d.risk_pillars = r.pillars;
  ApplyComposites(h, g, r);

  std::string joined;
  for (size_t i = 0; i < sources.size(); ++i) joined += (i ? ", " : "") + sources[i];
  TarikLapbulResponse out;
  out.message = "Berhasil menarik realisasi Lapbul periode " + ref.periode + " (Prefix: " + ref.prefix +
                ") meliputi: " + joined;
  out.periode = ref.periode;
  out.prefix_lapbul = ref.prefix;
  out.full_data = std::move(d);
  return out;
}

}  // namespace rovalt::tks
