/*
 * Checks the request, works out the year, target and bank name, and returns fixed texts with those
 * values filled in. Generate validates first and calls BankName only then, so a refused request
 * costs no query. BankName falls from the setting to the office table to a constant, so a failed
 * query does not fail the request. NplSuggestions passes the templates through Fill, which
 * replaces the marks %B, %Y and %T.
 */
#include "modules/ltbpr/ltbpr_narrative.h"

#include <chrono>
#include <cstdio>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

// The four texts; %B is the bank's name, %Y the year, %T the target ratio.
constexpr const char* kPenyebab =
    "Faktor penyebab terjadinya kredit bermasalah pada %B selama periode laporan tahun %Y "
    "secara umum dipengaruhi oleh kombinasi faktor eksternal dan internal debitur, yang dapat "
    "diuraikan sebagai berikut:\n"
    "\n"
    "1. Faktor Kondisi Perekonomian dan Pasar (Eksternal):\n"
    "   a. Melemahnya daya beli masyarakat pada segmen usaha mikro dan kecil, sehingga omzet "
    "penjualan debitur menurun dan kemampuan membayar angsuran ikut berkurang.\n"
    "   b. Kenaikan harga bahan baku dan biaya transportasi yang menekan margin usaha serta arus "
    "kas bebas (free cash flow) debitur.\n"
    "   c. Gangguan cuaca dan faktor musiman yang merugikan debitur di sektor pertanian dan "
    "peternakan, antara lain gagal panen dan penurunan produktivitas ternak.\n"
    "\n"
    "2. Faktor Karakteristik dan Tata Kelola Keuangan Debitur (Internal):\n"
    "   a. Tercampurnya keuangan usaha dengan keuangan rumah tangga, sehingga dana yang "
    "seharusnya untuk angsuran terpakai bagi kebutuhan konsumtif.\n"
    "   b. Keterlambatan penagihan piutang usaha milik debitur kepada para pelanggannya, yang "
    "mengganggu perputaran modal kerja.\n"
    "   c. Kejadian keluarga yang tidak terduga (sakit, musibah, atau kebutuhan pendidikan) yang "
    "menyerap modal kerja debitur.";

constexpr const char* kUpaya =
    "Strategi dan langkah penanganan komprehensif yang telah dan akan terus dilakukan oleh %B "
    "untuk menyelesaikan kredit bermasalah dijalankan melalui empat pilar berikut:\n"
    "\n"
    "1. Pilar Preventif & Early Warning System (EWS):\n"
    "   a. Pemantauan ketat atas debitur dalam kategori dalam perhatian khusus (DPK) melalui "
    "daftar pantauan yang diperbarui setiap bulan.\n"
    "   b. Kunjungan langsung (on-site visit) ke lokasi usaha debitur untuk mengenali gejala "
    "penurunan kemampuan bayar sejak dini.\n"
    "\n"
    "2. Pilar Kuratif dan Restrukturisasi Kredit Berkelanjutan:\n"
    "   a. Restrukturisasi secara selektif bagi debitur yang masih memiliki prospek usaha dan "
    "itikad baik, melalui penjadwalan kembali (rescheduling), persyaratan kembali "
    "(reconditioning) dan penataan kembali (restructuring).\n"
    "   b. Pendampingan debitur hasil restrukturisasi agar kewajiban baru dipenuhi tepat waktu.\n"
    "\n"
    "3. Pilar Litigasi Hukum dan Penyelesaian Agunan:\n"
    "   a. Penyampaian surat peringatan secara bertahap (SP 1 sampai dengan SP 3) kepada debitur "
    "yang tidak kooperatif.\n"
    "   b. Penjualan agunan secara sukarela oleh debitur atau pengambilalihan agunan sesuai "
    "ketentuan yang berlaku.\n"
    "   c. Pelelangan agunan melalui Kantor Pelayanan Kekayaan Negara dan Lelang (KPKNL) apabila "
    "upaya persuasif tidak berhasil.\n"
    "\n"
    "4. Pilar Kecukupan Cadangan Kerugian (CKPN/PPAP):\n"
    "   a. Pembentukan cadangan kerugian penurunan nilai dan penyisihan penghapusan aset "
    "produktif yang memadai sesuai kualitas kredit, sehingga permodalan tetap terjaga.";

// The bare percent signs are left alone, since Fill looks for the two-character marks only; new
// wording must not put B, Y or T straight after a percent sign unless a mark is meant.
constexpr const char* kTarget =
    "Melalui implementasi kombinasi strategi penagihan intensif, restrukturisasi selektif dan "
    "penyelesaian agunan tersebut, %B menetapkan target penurunan rasio kredit bermasalah sebagai "
    "berikut:\n"
    "\n"
    "1. Rasio NPL gross ditekan hingga di bawah %T, di bawah batas maksimum ketentuan OJK "
    "sebesar 5,00%.\n"
    "2. Rasio NPL net dijaga di bawah 2,50% sampai dengan 3,00% dengan dukungan pembentukan "
    "cadangan yang memadai.\n"
    "3. Pemulihan difokuskan pada 10 debitur bermasalah terbesar.";

constexpr const char* kPengawasan =
    "Direksi bersama Dewan Komisaris %B senantiasa melakukan pengawasan aktif (active oversight) "
    "melalui rapat evaluasi bulanan, pemantauan batas-batas risiko kredit, komite penanganan "
    "kredit bermasalah (remedial) serta pemeriksaan oleh Satuan Kerja Audit Intern.";

// A mark is replaced wherever it occurs, and one that a template lacks changes nothing, so the
// templates can all take the same arguments.
std::string Fill(std::string text, const std::string& bank, int year, double target) {
  char pct[32];
  // 3.5 becomes "3.50%"; the doubled %% prints one percent sign, and snprintf cuts at the buffer
  // size rather than overrun it.
  std::snprintf(pct, sizeof pct, "%.2f%%", target);
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%B", bank},
                                    {"%Y", std::to_string(year)}, {"%T", pct}}) {
    // The search resumes after the inserted value, so a bank name that itself holds %B is not
    // expanded again and the loop ends.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

int CurrentYearJakarta() {
  // Western Indonesian time is UTC+7 all year round.
  const auto now = std::chrono::system_clock::now() + std::chrono::hours(7);
  // The shifted time is cut to a whole day before the year is taken: 31 December 18:00 UTC is 1
  // January 01:00 there, so it gives the new year.
  return static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
}

// This endpoint's refusals carry success and error keys in place of the code-and-message reply of
// WriteFailure, with status 400.
void Refuse(http::Response& res, const std::string& error) {
  json::OrderedJson j;
  j["success"] = false;
  j["error"] = error;
  service::WriteModuleJson(res, 400, j);
}

}  // namespace

std::vector<NplSuggestion> NplSuggestions(const std::string& bank, int year, double target) {
  return {
      {"010000000000", "Faktor Penyebab Terjadinya Kredit Bermasalah",
       Fill(kPenyebab, bank, year, target), ""},
      {"020000000000", "Upaya Penyelesaian Kredit Bermasalah yang Telah dan Akan Dilakukan",
       Fill(kUpaya, bank, year, target), ""},
      {"030000000000", "Target Rasio NPL Periode Mendatang", Fill(kTarget, bank, year, target),
       Fill(kPengawasan, bank, year, target)},
  };
}

std::string NplNarrativeHandler::BankName() {
  // An empty std::function throws when called, hence the test; a blank setting counts as unset.
  if (settings_) {
    const std::string set(utils::TrimSpace(settings_("APP_NAMA_LEMBAGA")));
    if (!set.empty()) return set;
  }
  // Pool and database name come from one snapshot, so a reconnect in between cannot pair the new
  // pool with the old name.
  const auto t = target_->Get();
  if (!t->pool) return "PT BPR";
  try {
    auto rs = t->pool->Query("SELECT nama_kantor FROM " + db::QuoteIdent(t->main_name, "app_kode_kantor") +
                             " ORDER BY kode_kantor LIMIT 1");
    if (!rs.rows.empty()) {
      // A NULL name reads as empty and falls to the constant at the end, as do a blank name and an
      // empty table.
      const std::string name(utils::TrimSpace(rs.rows[0][0].value_or("")));
      if (!name.empty()) return name;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LTBPR] Nama BPR tidak dapat dibaca dari app_kode_kantor: {}", e.what());
  }
  return "PT BPR";
}

void NplNarrativeHandler::Generate(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  const json::Json* target_m = body ? http::Member(*body, "targetNpl") : nullptr;
  const json::Json* prefix_m = body ? http::Member(*body, "prefixTable") : nullptr;
  // An absent or null field passes; a target sent as text, such as "3.5", is refused.
  if (!body || (target_m && !target_m->is_null() && !target_m->is_number()) ||
      (prefix_m && !prefix_m->is_null() && !prefix_m->is_string()))
    return Refuse(res, "Payload JSON tidak valid");
  const std::string prefix = Text(*body, "prefixTable");
  if (prefix.empty()) return Refuse(res, "prefixTable wajib diisi");
  if (!IsValidPrefix(prefix)) return Refuse(res, "prefixTable tidak valid: " + prefix);

  int year = 0;
  // Builds the year digit by digit, 2, 20, 202, 2024 for a prefix that starts with 2024.
  for (size_t i = 0; i < 4 && i < prefix.size() && prefix[i] >= '0' && prefix[i] <= '9'; ++i)
    year = year * 10 + (prefix[i] - '0');
  // A prefix under four characters, one without a leading digit and one starting with 0000 fall
  // back to the current year.
  if (prefix.size() < 4 || year == 0) year = CurrentYearJakarta();
  // Null, absent, zero and negative targets become 3.5; an integer is converted to double.
  const double target = target_m && target_m->is_number() && target_m->get<double>() > 0
                            ? target_m->get<double>()
                            : 3.5;
  const std::string bank = BankName();

  json::OrderedJson j;
  j["success"] = true;
  j["bprName"] = bank;
  j["tahun"] = year;
  // Sent unrounded, while the paragraph rounds: 3.456 stays 3.456 here and reads "3.46%" in the
  // text.
  j["nplGross"] = target;
  json::OrderedJson list = json::OrderedJson::array();
  for (const NplSuggestion& s : NplSuggestions(bank, year, target)) {
    json::OrderedJson o;
    o["kode_komponen"] = s.kode_komponen;
    o["nama_komponen"] = s.nama_komponen;
    o["uraian"] = s.uraian;
    // The key is left out when empty, so the first two entries do not carry it.
    if (!s.keterangan.empty()) o["keterangan"] = s.keterangan;
    list.push_back(o);
  }
  j["suggestions"] = list;
  service::WriteModuleJson(res, 200, j);
}

}  // namespace rovalt::ltbpr
