// The position mapping table and the work paper filled from the core ledger and loans.
#include "modules/tks/tks_mapping.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <future>
#include <set>

#include "modules/common/acc_service.h"
#include "modules/tks/tks_records.h"
#include "modules/tks/tks_workpaper_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/kolektibilitas.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using json::Json;
using json::OrderedJson;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }
// Reads a database value delivered as text. NULL, an empty text, a text that does not start with a
// number and one out of range all give 0; trailing characters are ignored, so "12x" gives 12.
double Num(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  try {
    return std::stod(*v);
  } catch (const std::exception&) {
    return 0;
  }
}

using utils::Lower;

bool TableExists(db::Pool& pool, const std::string& schema, const std::string& table) {
  auto rs = pool.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
                       {schema, table});
  return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
}

// The columns (lower case) of each of `tables` in `schema`, in one probe; a table that does not
// exist has no entry.
std::map<std::string, std::set<std::string>> ColumnsOf(db::Pool& pool, const std::string& schema,
                                                       const std::vector<std::string>& tables) {
  // `args` starts with the schema, so a size of 1 means no table name was given. Returning then
  // avoids an empty IN list, which is a syntax error in SQL.
  std::map<std::string, std::set<std::string>> out;
  std::vector<db::Value> args{schema};
  for (const std::string& t : tables)
    if (!t.empty()) args.push_back(t);
  if (args.size() == 1) return out;
  const std::string in = db::Placeholders(args.size() - 1);
  auto rs = pool.Query("SELECT table_name, LOWER(column_name) FROM information_schema.columns WHERE table_schema = ? "
                       "AND table_name IN (" + in + ")",
                       args);
  for (const auto& r : rs.rows) out[Text(r[0])].insert(Text(r[1]));
  return out;
}

// Appended to the quoted table name. The unique key on `pos_key` is what makes the ON DUPLICATE
// KEY UPDATE of seeding and saving find the existing row.
constexpr const char* kCreateMapping =
    " (`id` INT AUTO_INCREMENT PRIMARY KEY, `pos_key` VARCHAR(50) NOT NULL, `nama_pos` VARCHAR(255) NOT NULL, "
    "`kategori` VARCHAR(50) NOT NULL, `prefix_kode_perk` VARCHAR(500) NOT NULL, `keterangan` VARCHAR(255) DEFAULT "
    "'', `updated_at` TIMESTAMP DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, UNIQUE KEY `uq_pos_key` "
    "(`pos_key`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

}  // namespace

// The positions a new mapping table starts with, built once on first use. The keys are a contract
// with SyncRasioWorkpaperFromCore, which looks them up by literal text: a key renamed only here
// would make its amount read 0.
const std::vector<TksMappingPos>& DefaultMappingSeeds() {
  static const std::vector<TksMappingPos> seeds = [] {
    struct S {
      const char *key, *nama, *kat, *prefix, *ket;
    };
    // Rows are inserted in this order, so on a new table it also becomes the order of the listing,
    // which sorts by `id`.
    static constexpr S kSeeds[] = {
        {"KAS", "Kas & Uang Tunai", "LIKUIDITAS", "101", "Akun kas kantor pusat dan kas cabang"},
        {"PENEMPATAN_BANK_LAIN", "Penempatan pada Bank Lain (ABA)", "LIKUIDITAS", "105;103;104", "Giro, deposito, dan tabungan pada bank lain"},
        {"CKPN_PENEMPATAN", "CKPN Penempatan Bank Lain", "LIKUIDITAS", "10599;10590;10509", "Cadangan kerugian penurunan nilai bank lain"},
        {"KEWAJIBAN_SEGERA", "Kewajiban Segera / Lancar Lainnya", "LIKUIDITAS", "201", "Kewajiban segera yang harus dibayar"},
        {"TABUNGAN", "Dana Pihak Ketiga - Tabungan", "LIKUIDITAS", "20401;202", "Saldo simpanan tabungan nasabah"},
        {"DEPOSITO", "Dana Pihak Ketiga - Deposito Berjangka", "LIKUIDITAS", "20402;203", "Saldo simpanan deposito berjangka"},
        {"SIMPANAN_BANK_LAIN", "Simpanan dari Bank Lain", "LIKUIDITAS", "20502;205", "Simpanan titipan antar bank passiva"},
        {"PINJAMAN_DITERIMA", "Pinjaman yang Diterima (Bukan Subordinasi)", "LIKUIDITAS", "207;208;206", "Pinjaman yang diterima dari bank/lembaga lain"},
        {"MODAL_DISETOR", "Modal Disetor", "MODAL", "30101;30102;301", "Modal disetor penuh para pemegang saham"},
        {"AGIO", "Agio (Disagio) Saham", "MODAL", "30103;302", "Agio saham atau tambahan modal disetor"},
        {"DANA_SETORAN_MODAL", "Dana Setoran Modal - Ekuitas", "MODAL", "30107", "Dana setoran modal yang belum dicatatkan"},
        {"MODAL_SUMBANGAN", "Modal Sumbangan / Donasi", "MODAL", "30105", "Modal sumbangan atau donasi ekuitas"},
        {"CADANGAN_UMUM", "Cadangan Umum", "MODAL", "30301;303", "Cadangan umum yang telah disisihkan"},
        {"CADANGAN_TUJUAN", "Cadangan Tujuan", "MODAL", "30302", "Cadangan tujuan ekspansi / operasional"},
        {"LABA_TAHUN_LALU", "Laba Tahun-Tahun Lalu", "MODAL", "30401;304", "Akumulasi laba ditahan tahun lalu"},
        {"RUGI_TAHUN_LALU", "Rugi Tahun-Tahun Lalu", "MODAL", "30402", "Akumulasi kerugian tahun lalu (-/-)"},
        {"LABA_TAHUN_BERJALAN", "Laba Tahun Berjalan", "MODAL", "30501;305", "Laba bersih periode tahun berjalan"},
        {"RUGI_TAHUN_BERJALAN", "Rugi Tahun Berjalan", "MODAL", "30502", "Rugi bersih periode tahun berjalan (-/-)"},
        {"CADANGAN_REVALUASI", "Surplus / Cadangan Revaluasi Aset Tetap", "MODAL", "30201", "Selisih penilaian kembali aset tetap"},
        {"MODAL_PINJAMAN", "Modal Pinjaman", "MODAL", "30601", "Modal pinjaman jangka panjang"},
        {"PINJAMAN_SUBORDINASI", "Pinjaman Subordinasi", "MODAL", "20801", "Pinjaman subordinasi memenuhi syarat modal"},
        {"PENYERTAAN_MODAL", "Penyertaan Modal pada Lembaga Lain", "MODAL", "109;107", "Faktor pengurang total modal (100%)"},
        {"ASET_TETAP", "Aset Tetap dan Inventaris (Gross)", "NERACA_AKTIVA", "161;162;163;1201", "Tanah, gedung, kendaraan, inventaris"},
        {"AKUM_PENYUSUTAN", "Akumulasi Penyusutan Aset Tetap", "NERACA_AKTIVA", "169;1202", "Akumulasi penyusutan aset tetap (-/-)"},
        {"AYDA", "Agunan yang Diambil Alih (AYDA)", "NERACA_AKTIVA", "171;1205", "Aset agunan diambil alih dari kredit bermasalah"},
        {"PROPERTI_TERBENGKALAI", "Properti Terbengkalai", "NERACA_AKTIVA", "172;1206", "Properti terbengkalai melampaui batas waktu"},
        {"ASET_LAIN", "Aset Lain-Lain", "NERACA_AKTIVA", "179;174;175;1207", "Pos rupa-rupa aktiva lainnya"},
        {"PENDAPATAN_OPERASIONAL", "Pendapatan Operasional (Bunga & Lainnya)", "LABA_RUGI", "401;402;403;404", "Pendapatan bunga dan pendapatan operasional lainnya"},
        {"BEBAN_OPERASIONAL", "Beban Operasional (Bunga & Non-Bunga)", "LABA_RUGI", "501;502;503;504", "Beban bunga, tenaga kerja, administrasi & umum"},
        {"PENDAPATAN_NON_OPS", "Pendapatan Non-Operasional", "LABA_RUGI", "405;406", "Pendapatan di luar operasional utama"},
        {"BEBAN_NON_OPS", "Beban Non-Operasional", "LABA_RUGI", "505;506", "Beban di luar operasional utama"},
    };
    std::vector<TksMappingPos> v;
    // The id 0 and the empty timestamp are placeholders; the database assigns both on insert.
    for (const S& s : kSeeds) v.push_back({0, s.key, s.nama, s.kat, s.prefix, s.ket, ""});
    return v;
  }();
  return seeds;
}

// The five text fields use the names that MappingsFromJson reads, so a listed position can be
// posted back. `id` and `updatedAt` are for display and are ignored on the way in.
json::OrderedJson ToJson(const TksMappingPos& m) {
  return OrderedJson{{"id", m.id},           {"posKey", m.pos_key},   {"namaPos", m.nama_pos},
                     {"kategori", m.kategori}, {"prefixKodePerk", m.prefix_kode_perk},
                     {"keterangan", m.keterangan}, {"updatedAt", m.updated_at}};
}

// Starts as an explicit array so that an empty list is sent as [] and not as null.
json::OrderedJson ToJson(const std::vector<TksMappingPos>& list) {
  OrderedJson a = OrderedJson::array();
  for (const auto& m : list) a.push_back(ToJson(m));
  return a;
}

// A missing or null `mappings` gives an empty list, whereas a wrong type throws and refuses the
// whole body. Rows without a `posKey` pass here and are dropped later by SaveTksMappingPos.
std::vector<TksMappingPos> MappingsFromJson(const Json& body) {
  if (!body.is_object()) throw Error("isi permintaan harus berupa objek JSON");
  const Json* list = Member(body, "mappings");
  std::vector<TksMappingPos> out;
  if (list == nullptr || list->is_null()) return out;
  if (!list->is_array()) throw Error("nilai mappings harus berupa daftar");
  // A missing or null member reads as an empty text, but other types are refused instead of
  // converted: a prefix posted as the number 101 throws, "101" is accepted.
  auto text = [](const Json& o, const char* k) -> std::string {
    const Json* v = Member(o, k);
    if (v == nullptr || v->is_null()) return "";
    if (!v->is_string()) throw Error(std::string("nilai ") + k + " harus berupa teks");
    return v->get<std::string>();
  };
  for (const Json& o : *list) {
    if (!o.is_object()) throw Error("nilai mappings harus berisi objek");
    out.push_back({0, text(o, "posKey"), text(o, "namaPos"), text(o, "kategori"), text(o, "prefixKodePerk"),
                   text(o, "keterangan"), ""});
  }
  return out;
}

// Adds up the balances of all accounts whose code starts with one of the listed prefixes; a prefix
// with a leading minus is subtracted. With 10101 = 50, 10102 = 20 and 10301 = 7, the list "101"
// gives 70, "101;103" gives 77 and "101;-10102" gives 50.
double sumSaldoByPrefix(std::string_view list, const BalanceByAccount& balances) {
  double total = 0;
  std::string part;
  auto flush = [&] {
    // The part is copied and cleared before any return, so the next prefix always starts from an
    // empty text.
    std::string p = Trim(part);
    part.clear();
    // Happens when separators follow each other, as in "101; 105".
    if (p.empty()) return;
    double sign = 1;
    if (p[0] == '-') {
      sign = -1;
      p.erase(0, 1);
    }
    // A lone "-" leaves nothing to match, and an empty prefix would match every account in the
    // ledger.
    if (p.empty()) return;
    // The map is sorted by code, so all codes sharing a prefix lie next to each other: the loop
    // starts at the first candidate and stops at the first code that no longer matches.
    for (auto it = balances.lower_bound(p); it != balances.end() && it->first.rfind(p, 0) == 0; ++it)
      total += sign * it->second;
  };
  // A space separates too, so the minus must touch its prefix: "- 101" splits into a lone minus,
  // which is dropped, and a "101" that is added.
  for (char c : utils::TrimSpace(list)) {
    if (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
      flush();
    else
      part += c;
  }
  // The last prefix has no separator behind it and would be lost without this call.
  flush();
  return total;
}

// Creates the mapping table and fills it when empty, once per main database name. The lock guards
// only the remembered name, not the database work, so two first callers may both run the steps; IF
// NOT EXISTS and the unique key keep the second run from adding anything twice.
void TksWorkpaperService::EnsureTksMappingTable(const Context&) {
  const TksService::Target t = svc_.getDB();
  {
    // Remembering the database name instead of a plain flag makes the work run again when the
    // service switches to another main database.
    std::lock_guard<std::mutex> g(map_mu_);
    if (t.pool && map_ensured_for_ == t.main) return;
  }
  if (!t.pool) throw Error("koneksi database belum diinisialisasi");
  const std::string table = db::QuoteIdent(t.main, "tks_mapping_pos");
  try {
    t.pool->Exec("CREATE TABLE IF NOT EXISTS " + table + kCreateMapping);
  } catch (const std::exception& e) {
    throw Wrap("gagal membuat tabel tks_mapping_pos", e);
  }
  // A count that cannot be read stays 0 and leads to seeding. That does not undo edits, since the
  // insert below leaves the prefixes and remarks of existing rows as they are.
  double count = 0;
  try {
    count = Num(t.pool->Query("SELECT COUNT(*) FROM " + table).rows.at(0)[0]);
  } catch (const std::exception&) {
  }
  if (count < 1) {
    // Overrides from the bank's own reference tables beside the core database, when present.
    std::map<std::string, std::string> over;
    const std::string ref = t.main + "_tks";
    // Collects the account prefixes for the given codes from one reference table. Blank ones are
    // ignored, and if a code occurs more than once the last row wins. A missing table or a failing
    // query leaves the seed values in force.
    auto read_ref = [&](const char* tbl, std::initializer_list<std::pair<const char*, const char*>> codes) {
      try {
        if (!TableExists(*t.pool, ref, tbl)) return;
        auto rs = t.pool->Query("SELECT TRIM(CAST(`kode` AS CHAR)), `kode_perk` FROM " + db::QuoteIdent(ref, tbl));
        for (const auto& r : rs.rows)
          for (const auto& [code, key] : codes)
            if (Text(r[0]) == code && !Trim(Text(r[1])).empty()) over[key] = Text(r[1]);
      } catch (const std::exception&) {
      }
    };
    // Pairs a code of the reference table with the position it overrides: a row with `kode` 104
    // and a non-blank `kode_perk` replaces the default prefixes of MODAL_DISETOR.
    read_ref("tks_modal_ref", {{"104", "MODAL_DISETOR"}, {"106", "AGIO"}, {"109", "CADANGAN_UMUM"},
                               {"110", "CADANGAN_TUJUAN"}});
    read_ref("tks_alat_likuid_ref", {{"100", "KAS"}});
    for (const TksMappingPos& s : DefaultMappingSeeds()) {
      const auto o = over.find(s.pos_key);
      // Each insert has its own try block, so one refused row does not keep the remaining
      // positions out.
      try {
        t.pool->Exec("INSERT INTO " + table +
                         " (`pos_key`, `nama_pos`, `kategori`, `prefix_kode_perk`, `keterangan`) VALUES (?, ?, ?, ?, ?) "
                         "ON DUPLICATE KEY UPDATE `nama_pos` = VALUES(`nama_pos`), `kategori` = VALUES(`kategori`)",
                     {s.pos_key, s.nama_pos, s.kategori, o == over.end() ? s.prefix_kode_perk : o->second,
                      s.keterangan});
      } catch (const std::exception&) {
      }
    }
  }
  // Reached only when the table could be created; after a failed CREATE the name stays unset and
  // the next call tries again.
  std::lock_guard<std::mutex> g(map_mu_);
  map_ensured_for_ = t.main;
}

std::vector<TksMappingPos> TksWorkpaperService::GetTksMappingPos(const Context& ctx) {
  // A failure here is not final: the table may already exist even if this account cannot create
  // it. The query below then decides.
  try {
    EnsureTksMappingTable(ctx);
  } catch (const std::exception&) {
  }
  const TksService::Target t = svc_.getDB();
  if (!t.pool) throw Error("koneksi database belum diinisialisasi");
  db::ResultSet rs;
  try {
    rs = t.pool->Query(
        "SELECT `id`, `pos_key`, `nama_pos`, `kategori`, `prefix_kode_perk`, COALESCE(`keterangan`, ''), "
        "DATE_FORMAT(`updated_at`, '%Y-%m-%d %H:%i:%s') FROM " +
        db::QuoteIdent(t.main, "tks_mapping_pos") + " ORDER BY `id`");
  } catch (const std::exception& e) {
    throw Wrap("gagal query tks_mapping_pos", e);
  }
  std::vector<TksMappingPos> out;
  for (const auto& r : rs.rows)
    out.push_back({static_cast<int64_t>(Num(r[0])), Text(r[1]), Text(r[2]), Text(r[3]), Text(r[4]), Text(r[5]),
                   Text(r[6])});
  return out;
}

// Inserts or updates by `pos_key`. Positions absent from `rows` are left as they are, and the id
// and timestamp in a row are not used.
void TksWorkpaperService::SaveTksMappingPos(const Context& ctx, const std::vector<TksMappingPos>& rows) {
  // Kept outside the transaction below because MySQL commits implicitly on CREATE TABLE.
  try {
    EnsureTksMappingTable(ctx);
  } catch (const std::exception&) {
  }
  const TksService::Target t = svc_.getDB();
  if (!t.pool) throw Error("koneksi database belum diinisialisasi");
  const std::string table = db::QuoteIdent(t.main, "tks_mapping_pos");
  ctx.Check();
  // One transaction: a list that fails halfway must not leave half the positions edited.
  t.pool->WithTx([&](db::Conn& c) {
    for (const TksMappingPos& m : rows) {
      // A row without a key is skipped instead of failing the whole list.
      if (m.pos_key.empty()) continue;
      // Unlike the seeding, this update also overwrites the prefixes and the remark, as these are
      // what the user edits.
      c.Exec("INSERT INTO " + table +
                 " (`pos_key`, `nama_pos`, `kategori`, `prefix_kode_perk`, `keterangan`) VALUES (?, ?, ?, ?, ?) "
                 "ON DUPLICATE KEY UPDATE `nama_pos` = VALUES(`nama_pos`), `kategori` = VALUES(`kategori`), "
                 "`prefix_kode_perk` = VALUES(`prefix_kode_perk`), `keterangan` = VALUES(`keterangan`)",
             {m.pos_key, m.nama_pos, m.kategori, Trim(m.prefix_kode_perk), m.keterangan});
    }
  });
}

// Settles the position date and picks the tables to read it from: a dated snapshot first, then the
// history tables, then the live tables for the current month. If none applies the table names stay
// empty, and callers must treat that as no core data.
TksWorkpaperService::CoreTables TksWorkpaperService::findCoreSnapshotTables(const Context&,
                                                                            const std::string& periode) {
  CoreTables out;
  // Dropping the dashes lets "2024-04-30" and "20240430", or "2024-04" and "202404", take the same
  // path.
  std::string p;
  for (char c : utils::TrimSpace(periode))
    if (c != '-') p += c;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[40];
  std::snprintf(today, sizeof today, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // Eight characters or more give a full date from the first eight. Fewer than six give today's
  // date. Six or seven name a month, whose last day is used: "202404" becomes "20240430".
  if (p.size() >= 8) {
    out.tanggal = p.substr(0, 8);
  } else if (p.size() < 6) {
    out.tanggal = today;
  } else {
    int y = 0, m = 0;
    try {
      y = std::stoi(p.substr(0, 4));
      m = std::stoi(p.substr(4, 2));
    } catch (const std::exception&) {
    }
    const int last = LastDayOfMonth(y, m);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", last);
    // Day 30 is the fallback when the year and month yield no last day.
    out.tanggal = last > 0 ? p.substr(0, 6) + buf : p.substr(0, 6) + "30";
  }
  const TksService::Target t = svc_.getDB();
  // Without a connection only the date is filled in.
  if (!t.pool) return out;
  const std::string re = t.main + "_re";
  // Snapshot names carry a two-digit year: 20240430 becomes "240430".
  const std::string suffix = out.tanggal.size() == 8 ? out.tanggal.substr(2, 6) : "";
  auto is_digits = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  try {
    if (is_digits(suffix) && suffix.size() == 6) {
      // The date's own snapshot, else the month's last; never another month's, whose loans are
      // not this period's.
      std::string chosen;
      // The underscore is escaped because LIKE would otherwise take it as any single character.
      // The pattern covers the whole month, such as kredit\_2404%, and the ordering by name is
      // what the loop below relies on.
      auto rs = t.pool->Query(
          "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND table_name LIKE ? "
          "ORDER BY table_name",
          {re, "kredit\\_" + suffix.substr(0, 4) + "%"});
      for (const auto& r : rs.rows) {
        const std::string name = Text(r[0]);
        // "kredit_" has 7 characters and the date 6, so a name of any other length, or with a
        // non-digit in the date, is no snapshot.
        if (name.size() != 13 || !is_digits(name.substr(7))) continue;
        // Tested before the assignment, so an exact match found in the previous round is kept.
        // With 240415, 240428 and 240430 present, a request for 240428 stops at the third name and
        // keeps 240428; a request for 240429 finds no match and ends with 240430.
        if (chosen == suffix) break;
        chosen = name.substr(7);
      }
      if (!chosen.empty()) {
        out.schema = re;
        out.suffix = chosen;
        // Tells the readers that the whole table is one date, so they apply no filter on
        // `tanggal`.
        out.snapshot = true;
        out.kredit = "kredit_" + chosen;
        // These three names are derived from the loan table without a look-up. A table that does
        // not exist has no entry in the later column probe and reads as 0.
        out.tabung = "tabung_" + chosen;
        out.deposito = "deposito_" + chosen;
        out.aba = "aba_" + chosen;
        return out;
      }
    }
    // The generation-2 histories hold every date.
    std::set<std::string> histories;
    for (const auto& r : t.pool->Query("SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
                                       "table_name IN ('kredit_history', 'tabung_history', 'deposito_history', "
                                       "'aba_history')",
                                       {t.main})
                             .rows)
      histories.insert(Text(r[0]));
    // The loan history is the one that counts. Any of the other three may be missing, and its name
    // then stays empty.
    if (histories.count("kredit_history")) {
      const auto one = [&](const char* name) { return histories.count(name) ? std::string(name) : std::string(); };
      out.schema = t.main;
      out.kredit = "kredit_history";
      out.tabung = one("tabung_history");
      out.deposito = one("deposito_history");
      out.aba = one("aba_history");
      return out;
    }
  } catch (const std::exception&) {
  }
  // The live tables hold today's position: only the current month may read them.
  if (out.tanggal.substr(0, 6) == std::string(today).substr(0, 6)) {
    out.schema = t.main;
    out.kredit = "kredit";
    out.tabung = "tabung";
    out.deposito = "deposito";
    out.aba = "aba";
  }
  return out;
}

// Fills a ratio work paper for the period from the ledger balances and the core tables, calculates
// it, saves it and returns it. A failure while reading is logged instead of thrown, and the
// calculation still follows with whatever has been set by then.
TksRasioWorkpaper TksWorkpaperService::SyncRasioWorkpaperFromCore(const Context& ctx, const std::string& periode) {
  try {
    EnsureTksMappingTable(ctx);
  } catch (const std::exception&) {
  }
  // Fields that nothing below sets keep the values of the default work paper.
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper(periode);
  w.sumber_data = "core";
  // Outside the try block, so a failure thrown here reaches the caller, unlike the read failures
  // further down.
  const BankProfile profile = svc_.FetchRealBankProfile(ctx, periode);
  if (!profile.nama_bank.empty()) w.nama_bpr = profile.nama_bank;
  if (!profile.sandi_bank.empty()) w.sandi_bpr = profile.sandi_bank;
  const TksService::Target t = svc_.getDB();
  try {
    const CoreTables ct = findCoreSnapshotTables(ctx, periode);
    std::map<std::string, std::string> mapping;
    // Without the mapping every mapped amount reads 0, but the figures from the core tables can
    // still be filled in.
    try {
      for (const auto& m : GetTksMappingPos(ctx)) mapping[m.pos_key] = m.prefix_kode_perk;
    } catch (const std::exception&) {
    }

    // Month-end balances from the ledger cache, summed over offices.
    BalanceByAccount consolidated, by_office;
    if (acc_ != nullptr) {
      try {
        const service::SaldoMap sm = acc_->GetSaldoMap(ctx, ct.tanggal);
        for (const auto& [key, amount] : sm.saldo) {
          // The keys have the form office_account: "001_10101" is an account of one office, while
          // "_10101" has no office and holds the consolidated figure. Keys without an underscore
          // are passed over.
          const auto u = key.find('_');
          if (u == std::string::npos) continue;
          const std::string office = key.substr(0, u), acc = Trim(key.substr(u + 1));
          if (acc.empty()) continue;
          // The cached amounts are whole numbers in ten-thousandths: 1234500 is 123.45.
          const double v = static_cast<double>(amount) / 10000.0;
          if (office.empty())
            consolidated[acc] += v;
          else if (office != "000")
            by_office[acc] += v;
        }
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [TKS] Saldo perkiraan {} tidak terbaca: {}", ct.tanggal, e.what());
      }
    }
    // One set or the other is used, never both, since adding the offices to the consolidated
    // figures would count the same money twice. The offices serve only when there is no
    // consolidated entry at all.
    const BalanceByAccount& bal = consolidated.empty() ? by_office : consolidated;
    // The balance behind a position, or 0 when the position is not in the mapping.
    auto mapped = [&](const char* key) {
      const auto it = mapping.find(key);
      return it == mapping.end() ? 0.0 : sumSaldoByPrefix(it->second, bal);
    };

    // `kol` is indexed by the class number 1 to 5; element 0 is unused.
    double kol[6] = {0, 0, 0, 0, 0, 0}, agunan = 0, ckpn_npl = 0, dibentuk = 0, wajib = 0, loans = 0;
    std::map<std::string, double> amount, allowance;
    double savings = 0, deposits = 0, placements = 0, placement_ckpn = 0;
    // The `tanggal` column is compared with the dashed form, so 20240430 becomes 2024-04-30.
    const std::string date_iso = ct.tanggal.size() == 8 ? ct.tanggal.substr(0, 4) + "-" + ct.tanggal.substr(4, 2) +
                                                              "-" + ct.tanggal.substr(6, 2)
                                                        : ct.tanggal;
    // The four tables' columns in one probe; absent columns read 0 or "".
    std::map<std::string, std::set<std::string>> probe;
    if (t.pool && !ct.kredit.empty()) probe = ColumnsOf(*t.pool, ct.schema, {ct.kredit, ct.tabung, ct.deposito, ct.aba});
    // Null means there is nothing to query, either because no table was chosen or because it does
    // not exist.
    const auto columns_of = [&](const std::string& table) -> const std::set<std::string>* {
      const auto it = probe.find(table);
      return table.empty() || it == probe.end() ? nullptr : &it->second;
    };
    // Savings, deposits and placements: one pass each (both placement figures together), run on
    // connections of their own beside the loan pass: each is a read of the whole date, and the
    // fill should wait for the longest, not for their sum.
    auto sums_of = [&](const std::string& table, const std::vector<const char*>& wanted) {
      // Sized up front so that the result has one entry per wanted column even when the table is
      // missing; the fixed indexes used after the passes depend on this.
      std::vector<double> out(wanted.size(), 0.0);
      const std::set<std::string>* cols = columns_of(table);
      if (cols == nullptr) return out;
      std::string select;
      // An absent column is selected as the constant 0, which keeps the result positions in step
      // with `wanted`.
      for (const char* c : wanted)
        select += std::string(select.empty() ? "" : ", ") +
                  (cols->count(c) ? "COALESCE(SUM(" + db::QuoteIdent(c) + "), 0)" : std::string("0"));
      // History and live tables are narrowed to the date if they have the column; a snapshot
      // already holds a single date.
      const bool dated = cols->count("tanggal") && !ct.snapshot;
      std::vector<db::Value> args;
      if (dated) args.push_back(date_iso);
      auto rs = t.pool->Query("SELECT " + select + " FROM " + db::QuoteIdent(ct.schema, table) +
                                  (dated ? " WHERE `tanggal` = ?" : ""),
                              args);
      if (!rs.rows.empty())
        for (size_t i = 0; i < out.size(); ++i) out[i] = Num(rs.rows[0][i]);
      return out;
    };
    const auto pass = [&](const std::string& table, std::vector<const char*> wanted) {
      // The task holds references to `sums_of` and to the caller's table name, so both must live
      // until it ends; a temporary string must not be passed. `wanted` is copied because it
      // disappears when this lambda returns. The futures wait in their destructors, so leaving the
      // block early does not leave a task running on dead references.
      return std::async(std::launch::async, [&sums_of, &table, wanted] { return sums_of(table, wanted); });
    };
    auto saving_pass = pass(ct.tabung, {"saldo_akhir"});
    auto deposit_pass = pass(ct.deposito, {"saldo_akhir"});
    auto placement_pass = pass(ct.aba, {"saldo_akhir", "nilai_ckpn"});
    if (const std::set<std::string>* kc = columns_of(ct.kredit)) {
      const std::set<std::string>& cols = *kc;
      // The quoted column, or the given SQL literal when the table lacks it, so that one statement
      // serves cores with different columns.
      auto col = [&](const char* name, const char* absent) {
        return cols.count(name) ? db::QuoteIdent(name) : std::string(absent);
      };
      auto text = [&](const char* name) {
        return cols.count(name) ? "CAST(" + db::QuoteIdent(name) + " AS BINARY)" : std::string("''");
      };
      const bool dated = cols.count("tanggal") && !ct.snapshot;
      // One row per combination the classification reads (class, collateral kind and binding as
      // stored, a "kpr" account, up to 500,000,000), summed by the server: the loans never cross
      // the wire one by one. Texts group byte for byte, so letter case and spaces reach the
      // rules as the loans hold them.
      const std::string baki = col("baki_debet", "0");
      // The loop below reads this list by position: r[0] to r[5] are the six grouping values, r[6]
      // the balance, r[7] `nilai_ckpn`, r[8] `nilai_ppapwd` and r[9] the collateral. A column
      // added or moved here also shifts those indexes and the numbers in GROUP BY. The size limit
      // is tested per loan before grouping, not on the sum.
      const std::string sql =
          "SELECT " + col("my_kolek_number", "NULL") + ", " + text("kolektibilitas") + ", " + text("jenis_agunan") +
          ", " + text("ikatan_agunan") + ", " +
          (cols.count("no_rekening") ? "LOCATE('kpr', LOWER(`no_rekening`)) > 0" : std::string("0")) + ", " + baki +
          " <= 500000000, SUM(" + baki + "), SUM(" + col("nilai_ckpn", "0") + "), SUM(" + col("nilai_ppapwd", "0") +
          "), SUM(" + col("jaminan_diperhitungkan", "0") + ") FROM " + db::QuoteIdent(ct.schema, ct.kredit) +
          " WHERE " + baki + " > 0" + (dated ? " AND `tanggal` = ?" : "") + " GROUP BY 1, 2, 3, 4, 5, 6";
      std::vector<db::Value> args;
      if (dated) args.push_back(date_iso);
      for (const auto& r : t.pool->Query(sql, args).rows) {
        const double baki_sum = Num(r[6]), ck = Num(r[7]);
        // Cores keep the class as a digit or as its letter code ("KL", "D", "M"…).
        int k = 1;
        // The numeric class column takes precedence. The text column is used only when that one is
        // NULL, first as a class name and then as a plain number.
        if (r[0])
          k = static_cast<int>(Num(r[0]));
        else if (r[1])
          k = utils::KolektibilitasNumber(*r[1]).value_or(static_cast<int>(Num(r[1])));
        // Keeps the index inside `kol` and settles odd values: 0 or an unreadable class counts as
        // 1, and 7 counts as 5.
        k = std::clamp(k, 1, 5);
        kol[k] += baki_sum;
        // Collateral and this share of the allowance are gathered for classes 3 to 5 only, while
        // the totals below take in every class.
        if (k >= 3) {
          agunan += Num(r[9]);
          ckpn_npl += ck;
        }
        dibentuk += ck;
        wajib += Num(r[8]);
        loans += baki_sum;
        const std::string jenis = Trim(Text(r[2])), ikatan = Lower(Trim(Text(r[3])));
        std::string code;
        // The first match wins, so the order matters. Class 5 must be tested before "3 and above",
        // and both come before any collateral. A class 1 loan with collateral kind 02 and a "kpr"
        // account gets 008, not 012.
        if (k == 5)
          code = "022";
        else if (k >= 3)
          code = "019";
        else if (jenis == "01" || jenis == "1" || ikatan.find("deposito") != std::string::npos ||
                 ikatan.find("tunai") != std::string::npos)
          code = "005";
        else if (jenis == "02" || ikatan.find("emas") != std::string::npos)
          code = "008";
        else if (ikatan.find("kpr") != std::string::npos || Num(r[4]) != 0)
          code = "012";
        else if (Num(r[5]) != 0)
          code = "015";
        else
          code = "018";
        // Several groups can end in the same code, so the amounts are added up.
        amount[code] += baki_sum;
        allowance[code] += ck;
      }
    }
    // get() waits for each pass and rethrows its failure on this thread, where the outer handler
    // logs it.
    std::vector<double> saving_sums = saving_pass.get(), deposit_sums = deposit_pass.get(),
                        placement_sums = placement_pass.get();
    savings = saving_sums[0];
    deposits = deposit_sums[0];
    placements = placement_sums[0];
    placement_ckpn = placement_sums[1];
    // A sum of 0 falls back to the ledger balance of the mapped position. This covers a missing
    // table or column as well as a table that really adds up to 0.
    if (savings == 0) savings = mapped("TABUNGAN");
    if (deposits == 0) deposits = mapped("DEPOSITO");
    if (placements == 0) placements = mapped("PENEMPATAN_BANK_LAIN");
    if (placement_ckpn == 0) placement_ckpn = mapped("CKPN_PENEMPATAN");

    const double cash = mapped("KAS"), liab = mapped("KEWAJIBAN_SEGERA");
    // Accumulated depreciation is deducted whichever sign the ledger gives it: 500 with either 120
    // or -120 leaves 380.
    const double fixed = mapped("ASET_TETAP") - std::fabs(mapped("AKUM_PENYUSUTAN"));
    const double ayda = mapped("AYDA"), terbengkalai = mapped("PROPERTI_TERBENGKALAI"), other = mapped("ASET_LAIN");
    const double borrow = mapped("PINJAMAN_DITERIMA"), op_in = mapped("PENDAPATAN_OPERASIONAL"),
                 op_ex = mapped("BEBAN_OPERASIONAL"), non_in = mapped("PENDAPATAN_NON_OPS"),
                 non_ex = mapped("BEBAN_NON_OPS");

    WorkpaperTab& k = w.kpmm;
    // Pairs each work paper field with the mapping position that feeds it; these amounts keep the
    // sign they have in the ledger.
    const std::pair<const char*, const char*> capital[] = {
        {"modalDisetor", "MODAL_DISETOR"},   {"agioDisagio", "AGIO"},
        {"danaSetoranModal", "DANA_SETORAN_MODAL"}, {"modalSumbangan", "MODAL_SUMBANGAN"},
        {"cadanganUmum", "CADANGAN_UMUM"},   {"cadanganTujuan", "CADANGAN_TUJUAN"},
        {"labaTahunLalu", "LABA_TAHUN_LALU"}, {"labaTahunBerjalan", "LABA_TAHUN_BERJALAN"},
        {"cadanganRevaluasi", "CADANGAN_REVALUASI"}, {"modalPinjaman", "MODAL_PINJAMAN"},
        {"pinjamanSubordinasi", "PINJAMAN_SUBORDINASI"}, {"penyertaanModal", "PENYERTAAN_MODAL"}};
    for (const auto& [field, key] : capital) k.Set(field, mapped(key));
    // Both loss fields take the amount without its sign, whichever way the ledger books it.
    k.Set("rugiTahunLalu", std::fabs(mapped("RUGI_TAHUN_LALU")));
    k.Set("rugiTahunBerjalan", std::fabs(mapped("RUGI_TAHUN_BERJALAN")));

    // The blank first entry lets the class number serve directly as the index.
    static const char* kKap[] = {"", "lancar", "dpk", "kurangLancar", "diragukan", "macet"};
    static const char* kNpl[] = {"", "kreditLancar", "kreditDpk", "kreditKurangLancar", "kreditDiragukan",
                                 "kreditMacet"};
    for (int i = 1; i <= 5; ++i) {
      w.kap.Set(kKap[i], kol[i]);
      w.npl.Set(kNpl[i], kol[i]);
    }
    w.npl.Set("agunanDiperhitungkan", agunan);
    w.npl.Set("ckpnNpl", ckpn_npl);
    // The general part is 0.5 percent of class 1, and the specific part is what remains of the
    // required total, but not below 0. With 10,000,000 in class 1 the general part is 50,000; a
    // required total of 80,000 leaves 30,000, and one of 40,000 leaves 0.
    const double umum = 0.005 * kol[1];
    w.ppka.Set("ppapUmumWajib", umum);
    w.ppka.Set("ppapKhususWajib", std::max(0.0, wajib - umum));
    w.ppka.Set("ppapTelahDibentuk", dibentuk);
    w.ckpn.Set("ckpnKas", 0);
    w.ckpn.Set("ckpnPenempatan", placement_ckpn);
    // The loan allowance is divided by a fixed 80 to 20 share; 1,000 gives 800 and 200. No loan is
    // looked at for this.
    w.ckpn.Set("ckpnKreditKolektif", 0.80 * dibentuk);
    w.ckpn.Set("ckpnKreditIndividual", 0.20 * dibentuk);
    WorkpaperTab& c = w.cash_ratio;
    c.Set("kas", cash);
    c.Set("giroBankLain", placements);
    c.Set("tabunganDpk", savings);
    // A flat 30 percent of all deposits; maturity dates are not read.
    c.Set("depositoJatuhTempo1Bln", 0.30 * deposits);
    c.Set("kewajibanSegeraLain", liab);
    WorkpaperTab& l = w.ldr;
    l.Set("totalKreditYangDiberikan", loans);
    l.Set("tabungan", savings);
    l.Set("deposito", deposits);
    l.Set("pinjamanDiterimaNonBank", borrow);
    WorkpaperTab& r = w.rentabilitas;
    // Income less expenses, operating and other together. Only when this comes to exactly 0 does
    // the ledger's profit for the current year take its place, provided it is positive.
    double result = non_in + op_in - (non_ex + op_ex);
    if (result == 0 && mapped("LABA_TAHUN_BERJALAN") > 0) result = mapped("LABA_TAHUN_BERJALAN");
    r.Set("labaSebelumPajak", result);
    r.Set("labaSetelahPajak", result);
    r.Set("pendapatanOperasional", op_in);
    r.Set("biayaOperasional", op_ex);
    r.Set("rataRataTotalAset", placements + cash + loans + fixed + ayda + terbengkalai + other);
    r.Set("rataRataAsetProduktif", placements + loans);

    // Overwrites the nominal and the allowance of each row with this code and leaves its other
    // members alone. A code that has no row changes nothing.
    auto set_row = [&](const char* code, double nominal, double ckpn) {
      for (AtmrRow& row : w.atmr_rows)
        if (row.kode == code) {
          row.nominal = nominal;
          row.ckpn = ckpn;
        }
    };
    set_row("001", cash, 0);
    set_row("009", placements, placement_ckpn);
    set_row("023", fixed, 0);
    set_row("024", ayda, 0);
    set_row("025", terbengkalai, 0);
    set_row("026", other, 0);
    // Only codes that received loans are written; the rest keep their default rows. `amount` and
    // `allowance` are filled together, so the look-up finds an entry for each code.
    for (const auto& [code, v] : amount)
      if (v > 0) set_row(code.c_str(), v, allowance[code]);
    // The note is set only when no loan table could be chosen and the ledger shows no cash either;
    // a cash balance alone is enough to leave it out.
    if (!(mapped("KAS") != 0 || loans > 0) && ct.kredit.empty())
      w.catatan = "Data Core untuk tanggal " + ct.tanggal + " tidak ditemukan (snapshot/history)";
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [TKS] Isi kertas kerja rasio dari Core {} gagal: {}", periode, e.what());
  }
  // Placed after the try block so that it runs even when the fill broke off, and before the save
  // so that the derived figures are stored with their inputs.
  CalculateRasioWorkpaper(w);
  try {
    // A failed save is only logged, so the caller still receives the calculated work paper.
    SaveRasioWorkpaper(ctx, w);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [TKS] Kertas kerja rasio {} tidak tersimpan: {}", periode, e.what());
  }
  return w;
}

}  // namespace rovalt::tks
