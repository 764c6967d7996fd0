#include "bank.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#include "chart.h"
#include "core_tks.h"
#include "lapbul_templates.h"
#include "dates.h"
#include "loader.h"
#include "model.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "prng.h"
#include "schema.h"
#include "sha1.h"

namespace rovalt::demobank {
namespace {

namespace fs = std::filesystem;

std::string Money(int64_t v) { return std::to_string(v); }

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

const char* KolLetter(int kol) {
  static const char* const kLetters[] = {"L", "DPK", "KL", "D", "M"};
  return kLetters[std::clamp(kol, 1, 5) - 1];
}

// The tables of one shape by name, with the databases they go to.
class Layout {
 public:
  Layout(const Target& t, const Shape& shape, const Bank& bank)
      : target_(t), tables_(TablesFor(BuiltinSchema(), shape)) {
    for (const auto& def : tables_) {
      if (def.PerMonthEnd()) {
        for (int d : bank.daily_days) names_.push_back({def.NameFor(Yymmdd(d)), &def});
      } else {
        names_.push_back({def.name, &def});
      }
    }
    for (const auto& [name, def] : names_) by_name_[name] = def;
  }

  const std::string& DbOf(const TableDef& def) const {
    switch (def.place) {
      case Place::kSys: return target_.sys_db;
      case Place::kSnapshot: return target_.snapshot_db;
      default: return target_.main_db;
    }
  }
  // The definition of a table of this shape, or nullptr (a table of the other generation).
  const TableDef* Find(const std::string& name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
  }
  const std::vector<std::pair<std::string, const TableDef*>>& names() const { return names_; }

 private:
  const Target& target_;
  std::vector<TableDef> tables_;
  std::vector<std::pair<std::string, const TableDef*>> names_;
  std::map<std::string, const TableDef*> by_name_;
};

// Row counts of every loaded table, shared by the loading threads.
class Counts {
 public:
  void Add(const std::string& table, uint64_t rows) {
    std::lock_guard<std::mutex> lock(mu_);
    rows_[table] += rows;
  }
  std::vector<std::pair<std::string, uint64_t>> Sorted() const {
    std::lock_guard<std::mutex> lock(mu_);
    return {rows_.begin(), rows_.end()};
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, uint64_t> rows_;
};

struct Ctx {
  const Layout& layout;
  const Bank& bank;
  const Shape& shape;
  Counts& counts;
  std::ostream& out;
  std::mutex& out_mu;
  const std::vector<std::pair<std::string, std::string>>& users;  // name, password
};

// Runs fn with a loader for `table` when this shape has it, then commits and counts.
void Fill(Ctx& c, db::Conn& conn, const std::string& table, const std::function<void(BulkInsert&)>& fn) {
  const TableDef* def = c.layout.Find(table);
  if (def == nullptr) return;
  const std::string& db = c.layout.DbOf(*def);
  BulkInsert ins(conn, db, table, *def);
  fn(ins);
  ins.Finish();
  c.counts.Add(db + "." + table, ins.rows());
}

void Say(Ctx& c, const std::string& line) {
  std::lock_guard<std::mutex> lock(c.out_mu);
  c.out << line << std::endl;
}

// ---- text that looks typed by tellers -------------------------------------------------------

const char* const kFirst[] = {"SITI", "AHMAD", "BUDI", "DEWI", "EKO", "FITRI", "AGUS", "RINA",
                              "JOKO", "SRI", "WAHYU", "NUR", "DWI", "HADI", "LESTARI", "SUGENG",
                              "MUH'AMAD", "YULI", "BAMBANG", "RATNA", "PUTU", "KADEK", "ANDI", "MA'RUF"};
const char* const kLast[] = {"SUSANTO", "RAHAYU", "WIBOWO", "HARTONO", "SETIAWAN", "LESTARI",
                             "PRASETYO", "HANDAYANI", "KURNIAWAN", "SARI", "SAPUTRA", "WULANDARI",
                             "NUGROHO", "PURNOMO", "HIDAYAT", "ASTUTI"};
const char* const kFirm[] = {"MAJU JAYA", "SUMBER REJEKI", "TANI MAKMUR", "SINAR ABADI",
                             "KARYA MANDIRI", "BERKAH SENTOSA", "MITRA USAHA", "CAHAYA BARU"};
const char* const kStreet[] = {"JL. MERDEKA", "JL. SUDIRMAN", "JL KALIURANG", "JL. PEMUDA",
                               "DSN. KRAJAN", "JL.RAYA SOLO", "GG. MAWAR", "JL. DIPONEGORO"};
const char* const kPlace[] = {"SLEMAN", "BANTUL", "KLATEN", "SEMARANG", "BOGOR", "BANDUNG",
                              "YOGYAKARTA", "MAGELANG"};
const char* const kJob[] = {"PNS", "PEGAWAI SWASTA", "WIRASWASTA", "PETANI", "PEDAGANG",
                            "IBU RUMAH TANGGA", "PENSIUNAN", "NELAYAN", "TNI/POLRI", "BURUH"};
const char* const kMarital[] = {"Menikah", "Menikah", "Single", "Janda/Duda", "Janda", "Duda",
                                "Cerai Hidup/Cerai Mati", "Cerai Hidup", "Cerai Mati"};

std::string PersonName(Rng& r) {
  std::string n = std::string(r.Pick(kFirst)) + (r.Chance(30) ? "  " : " ") + r.Pick(kLast);
  if (r.Chance(80)) n = std::string(r.Chance(500) ? "H. " : "IR. ") + n;
  if (r.Chance(50)) n += ", S.PD";
  if (r.Chance(20)) n = " " + n + ".";
  return n;
}

std::string FirmName(Rng& r) {
  static const char* const kForm[] = {"PT. ", "PT ", "CV. ", "CV  ", "UD. ", "KOPERASI "};
  return std::string(r.Pick(kForm)) + r.Pick(kFirm);
}

std::optional<std::string> Phone(Rng& r, bool mobile) {
  const int form = static_cast<int>(r.Below(100));
  if (form < 8) return std::nullopt;
  std::string digits = std::to_string(r.Range(10000000, 99999999));
  if (form < 11) return std::string("-");
  if (form < 13) return std::string("0000000000");
  if (form < 15) return std::string("08") + digits.substr(0, 3);
  if (mobile) {
    if (form < 25) return "+62 812 " + digits.substr(0, 4) + " " + digits.substr(4);
    if (form < 35) return "0812-" + digits.substr(0, 4) + "-" + digits.substr(4);
    return "0812" + digits;
  }
  if (form < 30) return "(0274) " + digits.substr(0, 6);
  return "0274" + digits.substr(0, 6);
}

// Birth dates: a few come out of the core malformed (zero or placeholder dates).
std::string BirthDate(Rng& r) {
  if (r.Chance(10)) return "0000-00-00";
  if (r.Chance(10)) return "1900-01-01";
  return FormatDate(DaysFromCivil(static_cast<int>(r.Range(1955, 2003)), static_cast<int>(r.Range(1, 12)),
                                  static_cast<int>(r.Range(1, 28))));
}

std::string Nik(Rng& r, const std::string& kota) {
  std::string nik = "34" + kota.substr(0, 2) + std::to_string(r.Range(100000000000LL, 999999999999LL));
  if (r.Chance(20)) nik.insert(6, " ");
  if (r.Chance(10)) nik = nik.substr(0, 12);
  return nik;
}

// ---- the tables ---------------------------------------------------------------------------

void LoadCodes(Ctx& c, db::Conn& conn) {
  std::map<std::string, std::vector<const CodeRow*>> by_table;
  for (const auto& row : BuiltinSchema().codes) {
    if (row.table != "perkiraan") by_table[row.table].push_back(&row);
  }
  static const std::vector<CodeRow> chart = ChartOfAccounts(BuiltinSchema());
  for (const auto& row : chart) by_table[row.table].push_back(&row);
  for (const auto& [table, rows] : by_table) {
    const TableDef* def = c.layout.Find(table);
    if (def == nullptr) throw Error("baris kode untuk tabel yang tidak ada: " + table);
    std::vector<std::string> cols;
    for (const auto& col : def->columns) {
      if (!col.auto_increment) cols.push_back(col.name);
    }
    Fill(c, conn, table, [&](BulkInsert& ins) {
      for (const CodeRow* row : rows) {
        if (row->values.size() != cols.size()) {
          throw Error("jumlah nilai baris kode " + table + " tidak sama dengan kolomnya");
        }
        ins.Row();
        for (size_t i = 0; i < cols.size(); ++i) ins.Set(cols[i], row->values[i]);
      }
    });
  }
}

void LoadOffices(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  Fill(c, conn, "app_kode_kantor", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.offices.size(); ++i) {
      ins.Row()
          .Set("kode_kantor", b.offices[i])
          .Set("nama_kantor", i == 0 ? std::string("KANTOR PUSAT") : "KANTOR CABANG " + std::string(kPlace[i % 8]))
          .Set("alamat_kantor", std::string(kStreet[i % 8]) + " NO. " + std::to_string(10 + i))
          .Set("sandi_cabang", b.offices[i])
          .Set("sandi_bank", "600123");
    }
  });
  Fill(c, conn, "lbi_2018_00_4", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.offices.size(); ++i) {
      ins.Row()
          .Set("flag_detail", "D")
          .Set("sandi_kantor", b.offices[i])
          .Set("nama_kantor", i == 0 ? std::string("KANTOR PUSAT") : "KANTOR CABANG " + std::string(kPlace[i % 8]))
          .Set("alamat_kantor_nama_jalan", std::string(kStreet[i % 8]) + " NO. " + std::to_string(10 + i))
          .Set("alamat_kantor_kota", "0591")
          .Set("status_kepemilikan_gedung", "1")
          .Set("jml_kary_tetap_s1", 6 + static_cast<int>(i))
          .Set("jml_kary_seluruh", 12 + static_cast<int>(i));
    }
  });
  Fill(c, conn, "lbi_2018_00", [&](BulkInsert& ins) {
    ins.Row()
        .Set("flag_detail", "D")
        .Set("sandi_bpr", "600123")
        .Set("nama_bpr", "PT BPR DEMO SEJAHTERA")
        .Set("alamat_bpr", "JL. MERDEKA NO. 10")
        .Set("no_telepon", "0274-512345")
        .Set("dati_II_bpr", "0591")
        .Set("e_banking", "T")
        .Set("audit_ke", 3);
  });
}

// The position rows of the LAPBUL templates: office-less in 01, 01_1 and 02, the head office's in
// 09, 10, 14 and 00_18, and Form 00_15's transaction kinds.
void LoadLapbulTemplates(Ctx& c, db::Conn& conn) {
  for (const char* form : {"01", "01_1", "02", "09", "10", "14", "00_18"}) {
    const bool head_office = std::string_view(form) != "01" && std::string_view(form) != "01_1" &&
                             std::string_view(form) != "02";
    Fill(c, conn, std::string("lbi_2018_") + form, [&](BulkInsert& ins) {
      int id = 0;
      for (const LapbulPosition& p : LapbulPositions(form)) {
        ins.Row()
            .Set("id", ++id)  // Form 09's template has no running number of its own
            .Set("flag_detail", "D01")
            .Set("sandi_kantor", head_office ? "001" : "")
            .Set("sandi_pos", p.sandi_pos)
            .Set("deskripsi", p.deskripsi)
            .Set("kode_perk", p.kode_perk);
      }
    });
  }
  Fill(c, conn, "lbi_2018_00_15", [&](BulkInsert& ins) {
    for (const auto* list : {&LapbulTransactionKinds(), &LapbulTransactionTotals()}) {
      for (const LapbulTransaksi& t : *list) {
        ins.Row()
            .Set("flag_detail", "D01")
            .Set("sandi", t.sandi)
            .Set("jenis_transaksi", t.jenis_transaksi)
            .Set("kode_trans_tab", t.kode_trans_tab)
            .Set("kode_trans_dep", t.kode_trans_dep);
      }
    }
  });
  // The twelve ratio positions of Form 00_8, and the soundness rating's ratios of every month
  // end under them (unrounded, drifting a little from month to month).
  Fill(c, conn, "lbi_2018_00_8", [&](BulkInsert& ins) {
    for (const LapbulRatio& r : LapbulRatios())
      ins.Row().Set("flag_detail", "D01").Set("sandi_pos", r.sandi_pos).Set("nilai_rasio", "0");
  });
  Fill(c, conn, "ratio_history", [&](BulkInsert& ins) {
    int month = 0;
    for (int day : c.bank.month_ends) {
      ++month;
      for (const LapbulRatio& r : LapbulRatios()) {
        char value[32];
        std::snprintf(value, sizeof value, "%.4f", r.base + 0.0125 * (month % 7) - 0.03125);
        ins.Row().Set("tanggal", FormatDate(day)).Set("kode_ratio", r.sandi_pos).Set("nilai_ratio", value);
      }
    }
  });
}

// The customer's debtor group for the monthly report ("874" firms, "875" persons), blank on
// most so the loan's own group stands; from a stream of its own.
void CustomerDebtorGroup(BulkInsert& ins, const Rng& root, size_t i, bool business) {
  Rng r = root.Fork("nasabah-gol", i);
  ins.Set("gol_debitur", r.Chance(100) ? (business ? "874" : "875") : "");
}

// The risk level, owner code and business-licence number the deposit and counterparty forms
// read; from a stream of their own. The levels come as the tellers type them, a few in a word
// the forms pass through unchanged.
void CustomerReportColumns(BulkInsert& ins, const Rng& root, size_t i, bool business) {
  Rng r = root.Fork("nasabah-lapbul", i);
  static const char* const kRisk[] = {"RENDAH", "RENDAH", "RENDAH", "SEDANG", "SEDANG", "TINGGI", "Menengah", ""};
  ins.Set("kode_tingkat_resiko", r.Pick(kRisk));
  ins.Set("kode_bi_pemilik", business ? (r.Chance(200) ? "871" : "874") : "");
  const bool licensed = business && r.Chance(600);
  ins.Set("no_id_pemegang_usaha", licensed ? "91200" + Pad(static_cast<int>(r.Range(10000000, 99999999)), 8) + "001" : "");
}

// What the deposit insurer's customer form reads beyond the rest: the telephone's area code
// ("0361", "021" or none), a blank mobile where the core had none, and of a firm its
// registration number (blank on some, a lone "0" on a few), the name and identity kind of the
// person holding its mandate; from a stream of its own. A few fixed customers carry what
// chance alone may not give a small bank: a person of debtor group 874, a firm of debtor kind
// 1, a telephone of 20 digits, a region the reference list does not know.
void CustomerInsurerColumns(BulkInsert& ins, const Rng& root, size_t i, bool business) {
  Rng r = root.Fork("nasabah-lps", i);
  const uint64_t area = r.Below(3);
  ins.Set("kode_area", area == 0 ? std::optional<std::string>("0361") : area == 1 ? std::optional<std::string>("021") : std::nullopt);
  if (r.Chance(330)) ins.Set("hp", "");
  if (business) {
    const uint64_t kind = r.Below(20);
    ins.Set("no_id_badan_hukum_usaha", kind < 3 ? std::string() : kind == 3 ? std::string("0") : "AHU-" + Pad(static_cast<int>(r.Range(1000, 9999)), 4) + ".AH.01." + Pad(static_cast<int>(r.Range(1, 99)), 2));
    ins.Set("nama_lengkap_pemegang_usaha", r.Chance(100) ? std::string() : PersonName(r));
    ins.Set("jenis_id_pemegang_usaha", r.Chance(900) ? "1" : "4");
  }
  if (i % 40 == 3) ins.Set("telpon", "(5512) 3456-7890 1234").Set("hp", "").Set("kode_area", "0274");
  if (i % 50 == 7 && !business) ins.Set("jenis_debitur", "0").Set("gol_debitur", "874");
  if (i % 50 == 11 && business) ins.Set("jenis_debitur", "1");
  if (i % 60 == 13) ins.Set("kota_kab", "LUAR");
}

// The customer's nationality ("WNI" most, "ID" some, none on a few, "WNA" one in two hundred,
// a few "MY", "SG", "AU"), into whichever nationality column the core has; from a stream of its
// own. The first holders of savings with a balance at the end are fixed foreigners, so a small
// bank still has foreign accounts to report.
void CustomerNationality(BulkInsert& ins, const Rng& root, size_t i,
                         const std::vector<size_t>& fixed_foreign) {
  static const char* const kFixed[] = {"WNA", "WNA", "MY", "SG"};
  std::optional<std::string> v;
  const auto fixed = std::find(fixed_foreign.begin(), fixed_foreign.end(), i);
  if (fixed != fixed_foreign.end()) {
    v = kFixed[fixed - fixed_foreign.begin()];
  } else {
    Rng r = root.Fork("nasabah-negara", i);
    const uint64_t roll = r.Below(1000);
    static const char* const kForeign[] = {"MY", "SG", "AU"};
    if (roll < 5) v = "WNA";
    else if (roll < 14) v = kForeign[roll % 3];
    else if (roll < 40) v = std::nullopt;
    else if (roll < 150) v = "ID";
    else v = "WNI";
  }
  ins.Set("kewarganegaraan", v).Set("kode_negara", v);
}

// The customers of the first savings accounts with a positive balance at the end (at most
// four, distinct).
std::vector<size_t> FixedForeignHolders(const Bank& b) {
  std::vector<size_t> out;
  for (const Savings& s : b.savings) {
    if (out.size() == 4) break;
    if (SavingsBalance(s, b.end_day) <= 0) continue;
    const size_t cu = static_cast<size_t>(s.customer);
    if (std::find(out.begin(), out.end(), cu) == out.end()) out.push_back(cu);
  }
  return out;
}

// What the financial-intelligence customer list reads beside the rest: the birth town as the
// civil registry keys it (NULL on a few), the ID-card address (blank or NULL on about one in
// ten, who then fall back to the postal address), the NIK of the online sign-up where the
// teller left `no_id` empty, and a passport number on a few; from a stream of its own.
void CustomerIdentityColumns(BulkInsert& ins, const Rng& root, size_t i, bool without_nik,
                             const std::string& kota) {
  Rng r = root.Fork("nasabah-sipesat", i);
  ins.Set("kota_kab_lahir", r.Chance(50) ? std::nullopt : std::optional<std::string>(r.Pick(kPlace)));
  const uint64_t ktp = r.Below(20);
  ins.Set("alamat_ktp", ktp == 0   ? std::nullopt
                        : ktp == 1 ? std::optional<std::string>("  ")
                                   : std::optional<std::string>(std::string(r.Pick(kStreet)) + " NO." +
                                                                std::to_string(r.Range(1, 200)) + " " + r.Pick(kPlace)));
  ins.Set("online_id", without_nik ? std::optional<std::string>(Nik(r, kota)) : std::nullopt);
  if (r.Chance(30)) ins.Set("no_paspor", "A" + Pad(static_cast<int>(r.Range(1000000, 9999999)), 7));
}

// A loan with a balance at the end whose customer has no other loan, no savings and no
// deposit: channelled, it is the customer's only holding (-1 when the bank has none such).
int ChannelledOnlyLoan(const Bank& b) {
  std::vector<int> holdings(b.customers.size(), 0);
  for (const Loan& l : b.loans) ++holdings[l.customer];
  for (const Savings& s : b.savings) ++holdings[s.customer];
  for (const Deposit& d : b.deposits) ++holdings[d.customer];
  for (size_t i = 0; i < b.loans.size(); ++i) {
    const Loan& l = b.loans[i];
    if (holdings[l.customer] != 1) continue;
    LoanWalker w(l);
    if (w.At(b.end_day).exists && w.At(b.end_day).balance > 0) return static_cast<int>(i);
  }
  return -1;
}

// The customer number a firm's owner rows carry. Most carry it as the customer table has it; of
// the firms with a loan open at the bank's end, one in 8 carries it in another form (an extra
// leading "0", or without its dash) that only the cleaning rules match, and another one in 8
// has no owner rows at all, a firm by its name alone. Which firms, from a stream of its own; by
// rank among those firms, so that even the smallest bank reports some of each.
class OwnerIdForms {
 public:
  OwnerIdForms(const Rng& root, const Bank& b)
      : offset_(root.Fork("pemilik-bentuk").Below(kEvery)), open_(b.customers.size(), false) {
    for (const Loan& l : b.loans)
      if (l.start <= b.end_day && (l.closed_day < 0 || l.closed_day > b.end_day))
        open_[l.customer] = true;
  }
  // For business customer `i` of number `id`; nullopt: no owner rows.
  std::optional<std::string> For(size_t i, const std::string& id) {
    if (!open_[i]) return id;
    const size_t slot = (ranked_++ + offset_) % kEvery;
    if (slot == kNone) return std::nullopt;
    if (slot != kOther) return id;
    std::string other = id;
    other.erase(std::remove(other.begin(), other.end(), '-'), other.end());
    return other == id ? "0" + id : other;
  }

 private:
  static constexpr size_t kEvery = 8, kOther = 0, kNone = 4;
  size_t offset_, ranked_ = 0;
  std::vector<bool> open_;  // by customer: holds a loan open at the end
};

void LoadCustomers(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  const std::vector<size_t> fixed_foreign = FixedForeignHolders(b);
  Fill(c, conn, "nasabah", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.customers.size(); ++i) {
      const Customer& cu = b.customers[i];
      Rng r = root.Fork("nasabah", i);
      const std::string name = cu.business ? FirmName(r) : PersonName(r);
      ins.Row()
          .Set("nasabah_id", cu.id)
          .Set("nama_nasabah", name)
          .Set("nama_nasabah_sesuai_identitas", r.Chance(900) ? std::optional<std::string>(name) : std::nullopt)
          .Set("jenis_id", cu.business ? "5" : (r.Chance(950) ? "1" : "4"));
      const bool without_nik = r.Chance(20);
      ins.Set("no_id", without_nik ? std::nullopt : std::optional<std::string>(Nik(r, cu.kota)));
      ins.Set("jenis_kelamin", cu.business ? std::optional<std::string>() : std::optional<std::string>(r.Chance(500) ? "L" : "P"))
          .Set("tempatlahir", r.Pick(kPlace))
          .Set("tgllahir", BirthDate(r))
          .Set("nama_ibu_kandung", r.Chance(50) ? std::nullopt : std::optional<std::string>(std::string(r.Pick(kFirst)) + " " + r.Pick(kLast)))
          .Set("npwp", r.Chance(600) ? std::nullopt : std::optional<std::string>("09.254.294.3-" + Pad(static_cast<int>(r.Range(100, 999)), 3) + ".000"))
          .Set("alamat", r.Chance(10) ? std::nullopt : std::optional<std::string>(std::string(r.Pick(kStreet)) + " NO." + std::to_string(r.Range(1, 200)) + (r.Chance(100) ? "  RT 01/RW 02" : "")))
          .Set("desa", "CATURTUNGGAL")
          .Set("kecamatan", "DEPOK")
          .Set("propinsi", "DI YOGYAKARTA")
          .Set("kota_kab", cu.kota)
          .Set("kota_kab_usaha", cu.kota)
          .Set("kodepos", r.Chance(50) ? std::string("-") : std::to_string(r.Range(55111, 55584)))
          .Set("telpon", Phone(r, false))
          .Set("hp", Phone(r, true))
          .Set("email", r.Chance(700) ? std::nullopt : std::optional<std::string>("nasabah" + std::to_string(i) + "@contoh.co.id"))
          .Set("slik_kode_negara", "ID")
          .Set("sandi_pekerjaan", cu.business ? "WIRASWASTA" : r.Pick(kJob))
          .Set("tempat_bekerja", r.Chance(300) ? std::nullopt : std::optional<std::string>(FirmName(r)))
          .Set("bidang_usaha", cu.business ? "PERDAGANGAN ECERAN" : "RUMAH TANGGA")
          .Set("slik_kode_bidang_usaha", cu.business ? (r.Chance(300) ? "521100" : "452114") : "009000")
          .Set("penghasilan_utama", Money(r.Range(2, 30) * 1000000))
          .Set("kode_sumber_penghasilan", "1")
          .Set("jumlah_tanggungan", static_cast<int>(r.Range(0, 5)))
          .Set("status_marital", r.Pick(kMarital))
          .Set("pisah_harta", "T")
          .Set("slik_kode_hubungan_ljk", r.Chance(20) ? "T7" : "N")
          .Set("slik_kode_gol_debitur", cu.business ? (r.Chance(500) ? "S23Al" : "S225Al") : (r.Chance(300) ? "9000" : (r.Chance(100) ? "" : "S14")))
          .Set("langgar_bmpk", "T")
          .Set("lampaui_bmpk", "T")
          .Set("kode_kantor", b.offices[cu.office])
          .Set("jenis_debitur", cu.business ? (r.Chance(500) ? "1" : "2") : "0")
          .Set("tgl_register", FormatDate(b.start_day - static_cast<int>(r.Range(30, 3000))))
          .Set("slik_kode_badan_usaha", cu.business ? (r.Chance(500) ? "01" : "03") : "00")
          .Set("go_public", cu.business ? std::optional<std::string>("T") : std::nullopt)
          .Set("no_akta_pendirian_awal", cu.business ? std::optional<std::string>("AKTA/" + std::to_string(r.Range(1, 99)) + "/2010") : std::nullopt)
          .Set("tgl_akta_pendirian_awal", cu.business ? std::optional<std::string>("2010-03-15") : std::nullopt)
          .Set("no_akte_awal", cu.business ? std::optional<std::string>("AKTA/" + std::to_string(r.Range(1, 99)) + "/2010") : std::nullopt)
          .Set("tgl_akte_awal", cu.business ? std::optional<std::string>("2010-03-15") : std::nullopt);
      CustomerDebtorGroup(ins, root, i, cu.business);
      CustomerReportColumns(ins, root, i, cu.business);
      CustomerInsurerColumns(ins, root, i, cu.business);
      CustomerNationality(ins, root, i, fixed_foreign);
      CustomerIdentityColumns(ins, root, i, without_nik, cu.kota);
      // Rarer faults, from a stream of their own so the values above stay as they were.
      Rng odd = root.Fork("nasabah-langka", i);
      if (odd.Chance(15)) ins.Set("alamat", std::string("JL. KENANGA\0 NO. 7", 18));  // a NUL from an old import
      if (odd.Chance(10)) ins.Set("slik_kode_bidang_usaha", "");
      // The customer's number at the credit bureau: its own number for most, left blank or keyed
      // as "0" for a few (readers must not take those for a number).
      Rng slik = root.Fork("no-cif-slik", i);
      const uint64_t kind = slik.Below(100);
      ins.Set("no_cif_slik", kind < 4 ? std::string() : kind < 7 ? std::string("0") : cu.id);
    }
  });
  Fill(c, conn, "slik_pemilik", [&](BulkInsert& ins) {
    OwnerIdForms forms(root, b);
    for (size_t i = 0; i < b.customers.size(); ++i) {
      const Customer& cu = b.customers[i];
      if (!cu.business) continue;
      const std::optional<std::string> owner_id = forms.For(i, cu.id);
      if (!owner_id) continue;
      Rng r = root.Fork("pemilik", i);
      const int owners = static_cast<int>(r.Range(1, 3));
      for (int k = 0; k < owners; ++k) {
        ins.Row()
            .Set("nasabah_id", *owner_id)
            .Set("no_identitas_pemilik", Nik(r, cu.kota))
            .Set("jenis_identitas_pemilik", "1")
            .Set("nama_pemilik", PersonName(r))
            .Set("jenis_kelamin_pemilik", r.Chance(500) ? "L" : "P")
            .Set("alamat_pemilik", r.Pick(kStreet))
            .Set("kota_kab_pemilik", cu.kota)
            .Set("kode_jabatan_pemilik", k == 0 ? "03" : "02")
            .Set("pangsa_kepemilikan", owners == 1 ? std::string("100") : (k == 0 ? std::string("60") : std::string("20")))
            .Set("status_pemilik", "1")
            .Set("kode_kantor", b.offices[cu.office]);
      }
    }
  });
  Fill(c, conn, "slik_keuangan", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.customers.size(); ++i) {
      const Customer& cu = b.customers[i];
      if (!cu.business) continue;
      Rng r = root.Fork("keuangan", i);
      // Some debtors hand in a statement every year, so a debtor can have two.
      const int statements = r.Chance(300) ? 2 : 1;
      for (int k = 0; k < statements; ++k) {
        const int64_t kas = r.Range(10, 500) * 1000000, piutang = r.Range(10, 500) * 1000000;
        const int64_t tetap = r.Range(50, 2000) * 1000000, pinjaman = r.Range(10, 800) * 1000000;
        const int64_t utang = r.Range(5, 200) * 1000000;
        const int64_t aset = kas + piutang + tetap;
        ins.Row()
            .Set("nasabah_id", cu.id)
            .Set("tgl_laporan", k == 0 ? "2024-12-31" : "2023-12-31")
            .Set("kode_kantor", b.offices[cu.office])
            .Set("kas", Money(kas))
            .Set("piutang_lancar", Money(piutang))
            .Set("aset_tidak_lancar_lain", Money(tetap))
            .Set("pinjaman_jnk_panjang", Money(pinjaman))
            .Set("utang_jnk_pendek", Money(utang))
            .Set("ekuitas", Money(aset - pinjaman - utang))
            .Set("aset_lancar", Money(kas + piutang))
            .Set("aset_tidak_lancar", Money(tetap))
            .Set("aset", Money(aset))
            .Set("liabilitas_jnk_pendek", Money(utang))
            .Set("liabilitas_jnk_panjang", Money(pinjaman))
            .Set("liabilitas", Money(utang + pinjaman))
            .Set("pendapatan_operasional", Money(r.Range(100, 3000) * 1000000))
            .Set("beban_operasional", Money(r.Range(50, 2000) * 1000000))
            .Set("laba_rugi_sebelum_pajak", Money(r.Range(1, 500) * 1000000))
            .Set("laba_rugi_tahun_berjalan", Money(r.Range(1, 400) * 1000000));
      }
    }
  });
}

bool HasEvent(const Loan& l, EventKind kind) {
  return std::any_of(l.events.begin(), l.events.end(), [&](const LoanEvent& e) { return e.kind == kind; });
}

int64_t Round1000(int64_t v) { return (v + 500) / 1000 * 1000; }

// A foreclosure: the bank takes over a loss loan's collateral (code 700) and sells part of it
// back over the following months (710).
struct Takeover {
  size_t loan;
  int day;
  int64_t pokok;
  std::vector<std::pair<int, int64_t>> repayments;
  bool two_records;  // the first one is backed by two collateral records
};

// A few loss loans (collectibility 5 or written off at the end) are foreclosed; at least one
// on any bank that has a loss loan, so every scale shows the foreclosed-assets form.
std::vector<Takeover> Takeovers(const Bank& b) {
  const Rng root(b.seed);
  std::vector<Takeover> out;
  for (size_t i = 0; i < b.loans.size(); ++i) {
    const Loan& l = b.loans[i];
    if (l.start > b.end_day - 120) continue;
    LoanWalker w(l);
    const LoanDay& s = w.At(b.end_day);
    if (!(s.exists && s.kol == 5) && s.writeoff_day < 0) continue;
    Rng r = root.Fork("ayda", i);
    if (!out.empty() && !r.Chance(3)) continue;
    Takeover t{i, 0, 0, {}, out.empty()};
    t.day = std::max(l.start + 60, b.end_day - static_cast<int>(r.Range(60, 300)));
    t.pokok = Round1000(l.plafond * r.Range(50, 90) / 100);
    for (int k = 0, n = static_cast<int>(r.Range(1, 2)); k < n; ++k) {
      const int day = static_cast<int>(r.Range(t.day + 10, b.end_day));
      t.repayments.push_back({day, Round1000(t.pokok * r.Range(10, 25) / 100)});
    }
    std::sort(t.repayments.begin(), t.repayments.end());
    out.push_back(std::move(t));
  }
  return out;
}

// A write-down (711) of a foreclosed asset, lowering its value as a sale (710) does.
struct WriteDown {
  size_t loan;
  int day;
  int64_t amount;
};

// The foreclosed assets' entries of the fortnight: a write-down of the first foreclosed asset
// and of one taken over more than five years before the end, on another loss loan (no collateral
// record of it is kept any more). The old asset is not among Takeovers().
struct AydaCases {
  std::optional<Takeover> old;
  std::vector<WriteDown> write_downs;
};

AydaCases FortnightAyda(const Bank& b) {
  AydaCases out;
  const std::vector<Takeover> takeovers = Takeovers(b);
  if (takeovers.empty()) return out;
  const Takeover& t = takeovers.front();
  out.write_downs.push_back({t.loan, b.end_day - 5, Round1000(t.pokok / 20)});
  for (size_t i = 0; i < b.loans.size(); ++i) {
    if (std::any_of(takeovers.begin(), takeovers.end(), [&](const Takeover& o) { return o.loan == i; })) continue;
    const LoanDay& s = LoanWalker(b.loans[i]).At(b.end_day);
    if (!(s.exists && s.kol == 5) && s.writeoff_day < 0) continue;
    out.old = Takeover{i, b.end_day - 1850, Round1000(b.loans[i].plafond * 6 / 10), {}, false};
    out.write_downs.push_back({i, b.end_day - 4, Round1000(out.old->pokok / 10)});
    break;
  }
  return out;
}

// The collateral records a foreclosure adds so that it has the records it is shared over.
std::vector<std::pair<std::string, size_t>> ForeclosedRecords(const Bank& b, const std::vector<Takeover>& ts) {
  std::vector<size_t> owned(b.loans.size(), 0);
  for (const Collateral& col : b.collateral)
    for (int li : col.loans) ++owned[static_cast<size_t>(li)];
  std::vector<std::pair<std::string, size_t>> out;
  for (const Takeover& t : ts) {
    const size_t want = t.two_records ? 2 : 1;
    for (size_t k = owned[t.loan]; k < want; ++k)
      out.push_back({"AY" + b.offices[b.loans[t.loan].office] + Pad(static_cast<int>(out.size() + 1), 6), t.loan});
  }
  return out;
}

// One loss loan at the end (collectibility 5, not written off) with its own collateral is
// recorded as bad since 2023-06-15, long enough for the collateral haircut of the monthly
// report; its first record is bound by "c" and never independently appraised. -1 when none.
int LongLossLoan(const Bank& b) {
  std::vector<bool> own(b.loans.size(), false);
  for (const Collateral& col : b.collateral)
    if (col.loans.size() == 1) own[static_cast<size_t>(col.loans.front())] = true;
  for (size_t i = 0; i < b.loans.size(); ++i) {
    if (!own[i]) continue;
    LoanWalker w(b.loans[i]);
    const LoanDay& s = w.At(b.end_day);
    if (s.exists && s.balance > 0 && s.kol == 5 && s.writeoff_day < 0) return static_cast<int>(i);
  }
  return -1;
}
const int kLongLossSince = DaysFromCivil(2023, 6, 15);

// The day a loan whose restructuring was cancelled ("096") is restructured once more, or -1:
// half of them, the first one always. From a stream of its own, and written after every other
// transaction of the loans, so the other loans keep their transaction numbers and texts.
int RestructuredAgainDay(const Bank& b, size_t i) {
  const auto cancel_of = [&](size_t k) {
    const Loan& l = b.loans[k];
    return std::find_if(l.events.begin(), l.events.end(), [](const LoanEvent& e) {
      return e.kind == EventKind::kCancelRestructure;
    });
  };
  const Loan& l = b.loans[i];
  const auto cancel = cancel_of(i);
  if (cancel == l.events.end()) return -1;
  size_t first = 0;
  while (cancel_of(first) == b.loans[first].events.end()) ++first;
  Rng r = Rng(b.seed).Fork("restruk-lagi", i);
  if (!r.Chance(500) && i != first) return -1;
  const int day = cancel->day + static_cast<int>(r.Range(20, 120));
  const int last = l.closed_day >= 0 ? std::min(l.closed_day - 1, b.end_day) : b.end_day;
  return day <= last ? day : -1;
}

// The one business loan still active at the end whose use is working capital ("1", "10") in a
// sector outside the productive range ("000500"): the monthly report moves it to consumption.
// The first such loan, so no stream is drawn. -1 when none.
int OutOfRangeSectorLoan(const Bank& b) {
  for (size_t i = 0; i < b.loans.size(); ++i) {
    if (!b.customers[b.loans[i].customer].business) continue;
    LoanWalker w(b.loans[i]);
    const LoanDay& s = w.At(b.end_day);
    if (s.exists && s.balance > 0 && s.writeoff_day < 0) return static_cast<int>(i);
  }
  return -1;
}

// The loan codes the monthly report's loan form reads beside the core's own: collectibility
// type ("004" on a few), credit group (a few "9999"), the third grouping, the use, a guarantor
// (group "010", share 0 or 55.9) on a few, the monthly effective rate, the payment periods, the
// source of repayment, the business category's credit group, a debtor bank code on a few, the
// debtor group and the paid-off flag. From a stream of their own, so every other column keeps
// its value.
void LoanReportCodes(BulkInsert& ins, const Rng& root, size_t i, const Loan& l, bool business,
                     bool settled, bool out_of_range_sector) {
  Rng r = root.Fork("kredit-lapbul-kode", i);
  static const char* const kGroup[] = {"01", "02", "03", "04"};
  static const char* const kGroup3[] = {"G301", "G302", "G303"};
  const bool guaranteed = r.Chance(50);
  const bool once = r.Chance(30);  // principal and interest paid in one at maturity
  const int64_t eir = (int64_t{l.rate_bp} * 100 + 6) / 12;  // monthly, 1/10,000 of a percent
  ins.Set("type_kolek", r.Chance(30) ? "004" : "001")
      .Set("kode_kelompok_kredit", r.Chance(20) ? std::string("9999") : std::string(r.Pick(kGroup)))
      .Set("kode_group3", r.Pick(kGroup3))
      .Set("bi_jenis_penggunaan", business ? (r.Chance(200) ? "20" : "10") : "39")
      .Set("bi_gol_penjamin", guaranteed ? std::optional<std::string>("010") : std::nullopt)
      .Set("persen_penjamin", guaranteed ? std::optional<std::string>(r.Chance(500) ? "0" : "55.9") : std::nullopt)
      .Set("eir", std::to_string(eir / 10000) + "." + Pad(static_cast<int>(eir % 10000), 4))
      .Set("periode_pembayaran", once ? "9" : "1")
      .Set("periode_bayar_bunga", once ? "9" : "1");
  static const char* const kGolKredit[] = {"10", "20", "30"};
  ins.Set("kode_sumber_pelunasan", r.Chance(100) ? "20" : "10")
      .Set("gol_kredit", business ? r.Pick(kGolKredit) : "70")
      .Set("sandi_bank_debitur", r.Chance(20) ? std::optional<std::string>("600456") : std::nullopt)
      .Set("kode_kelompok_debitur", business ? "02" : "01")
      .Set("flag_lunas", settled ? 1 : 0);
  if (out_of_range_sector) {
    ins.Set("slik_kode_jenis_penggunaan", "1")
        .Set("bi_jenis_penggunaan", "10")
        .Set("slik_kode_sektor_ekonomi", "000500")
        .Set("sektor_ekonomi", "BADAN INTERNASIONAL");
  }
}

// The inter-office savings account every bank keeps (product "AKP"), outside the customers' own.
constexpr const char* kInterOfficeSavings = "AKP-000001";

// A loan transaction of principal only (no interest or penalty).
BulkInsert& KretransRow(BulkInsert& ins, int64_t id, const std::string& no, int day, int code,
                        const std::string& kode, int64_t pokok, const char* ket) {
  return ins.Row()
      .Set("kretrans_id", id)
      .Set("no_rekening", no)
      .Set("tgl_trans", FormatDate(day))
      .Set("my_kode_trans", code)
      .Set("kode_trans", kode)
      .Set("pokok", Money(pokok))
      .Set("bunga", "0")
      .Set("denda", "0")
      .Set("keterangan", ket);
}

// Top-ups (code 80) on a few loans, some time after their start and before they close. Written
// after every other transaction, so the others keep their transaction numbers.
void TopUps(BulkInsert& ins, const Bank& b, int64_t& trans_id) {
  const Rng root(b.seed);
  for (size_t i = 0; i < b.loans.size(); ++i) {
    const Loan& l = b.loans[i];
    Rng r = root.Fork("kredit-tambahan", i);
    if (!r.Chance(40)) continue;
    const int last = l.closed_day >= 0 ? std::min(l.closed_day - 1, b.end_day) : b.end_day;
    const int day = l.start + static_cast<int>(r.Range(30, 400));
    if (day > last) continue;
    KretransRow(ins, ++trans_id, l.no, day, 80, "080", Round1000(l.plafond / 10), "TOP UP KREDIT");
  }
}

// Interest accruals the way one core variant books them in the loan transactions: code 400 at
// each of the last two month ends (the same amount as the accrual table's), the earlier one
// settled by a code 500 five days later, interest only. Written after every other transaction,
// so the others keep their transaction numbers.
void InterestAccruals(BulkInsert& ins, const Bank& b, int64_t& trans_id) {
  if (b.month_ends.empty()) return;
  const int last = b.month_ends.back();
  const int before = b.month_ends.size() > 1 ? b.month_ends[b.month_ends.size() - 2] : -1;
  for (const Loan& l : b.loans) {
    LoanWalker w(l);
    const std::string pyad = Money(l.plafond * l.rate_bp / 120000 / 100 * 100);
    auto accrual = [&](int day, int code, const char* ket) {
      ins.Row()
          .Set("kretrans_id", ++trans_id)
          .Set("no_rekening", l.no)
          .Set("tgl_trans", FormatDate(day))
          .Set("my_kode_trans", code)
          .Set("kode_trans", std::to_string(code))
          .Set("pokok", "0")
          .Set("bunga", pyad)
          .Set("denda", "0")
          .Set("keterangan", ket);
    };
    if (before >= 0 && l.start <= before) {
      const LoanDay& s = w.At(before);
      if (s.exists && s.balance > 0) {
        accrual(before, 400, "AKRUAL BUNGA");
        accrual(before + 5, 500, "REALISASI AKRUAL BUNGA");
      }
    }
    if (l.start <= last) {
      const LoanDay& s = w.At(last);
      if (s.exists && s.balance > 0) accrual(last, 400, "AKRUAL BUNGA");
    }
  }
}

// Loans open at the history's end that started before its last fourteen days, by index: the
// ones the fortnightly report's new-loan form finds disbursed again.
bool OpenBeforeFortnight(const Bank& b, const Loan& l) {
  if (l.start > b.end_day - 14 || l.closed_day >= 0) return false;
  const LoanDay& s = LoanWalker(l).At(b.end_day);
  return s.exists && s.balance > 0 && s.writeoff_day < 0;
}

// Disbursements in the history's last fourteen days, as the fortnightly report's new-loan form
// reads them: one on each of 32 loans open at the end (type 100) and two of type 510, the days
// taken in turn; among them two '140' corrections, an adjustment ("Penyesuaian pencairan"), one
// without a description, and a loan disbursed twice. Written after every other transaction, so
// the others keep their transaction numbers.
void FortnightDisbursements(BulkInsert& ins, const Bank& b, const std::vector<bool>& type510, int64_t& trans_id) {
  std::vector<size_t> open, open510;
  for (size_t i = 0; i < b.loans.size(); ++i) {
    if (OpenBeforeFortnight(b, b.loans[i])) (type510[i] ? open510 : open).push_back(i);
  }
  std::vector<size_t> picked(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(32, open.size())));
  for (size_t k = 0; k < 2 && k < open510.size(); ++k) picked.push_back(open510[k]);
  for (size_t k = 0; k < picked.size(); ++k) {
    const Loan& l = b.loans[picked[k]];
    const int day = b.end_day - 13 + static_cast<int>(k % 14);
    const int64_t pokok = Round1000(l.plafond / 20);
    KretransRow(ins, ++trans_id, l.no, day, 100, k == 5 || k == 6 ? "140" : "100", pokok,
                k == 7 ? "Penyesuaian pencairan" : "PENCAIRAN KREDIT");
    if (k == 8) ins.SetNull("keterangan");
    if (k == 0) KretransRow(ins, ++trans_id, l.no, b.end_day - 1, 100, "100", pokok, "PENCAIRAN KREDIT");
  }
}

// The fortnight's cases of the credit forms, on open loans the disbursements above leave alone
// and on the foreclosed assets; written after every other transaction, so the others keep
// their transaction numbers. Off the balances: top-ups (80 and 60, two with a second tranche),
// partial payoffs beside an instalment, a code-60 entry on a loan whose collectibility improved
// in the fortnight, and the write-downs (711) of two foreclosed assets, one taken over more than
// five years ago.
void FortnightCreditCases(BulkInsert& ins, const Bank& b, const std::vector<bool>& type510, int64_t& trans_id) {
  const int from = b.end_day - 13;
  std::vector<size_t> rest;
  size_t skipped = 0;
  for (size_t i = 0; i < b.loans.size(); ++i) {
    if (type510[i] || !OpenBeforeFortnight(b, b.loans[i])) continue;
    if (skipped++ >= 32) rest.push_back(i);  // past the ones disbursed again in the fortnight
  }
  size_t next = 0;
  for (int k = 0; k < 6 && next < rest.size(); ++k, ++next) {
    const Loan& l = b.loans[rest[next]];
    const int day = from + 1 + 2 * k;
    KretransRow(ins, ++trans_id, l.no, day, k % 2 == 0 ? 80 : 60, k % 2 == 0 ? "080" : "060",
                Round1000(l.plafond / 10), "TOP UP KREDIT");
    if (k < 2) KretransRow(ins, ++trans_id, l.no, day + 1, 100, "140", Round1000(l.plafond / 20), "Pencairan tahap 2");
  }
  // Partial payoffs booked beside an instalment of the fortnight, so the balance falls that day.
  static const char* const kPartial[] = {"Pelunasan Sebagian Kredit", "Angsuran Pelunasan Sebagian Kredit"};
  for (size_t k = 0; k < std::size(kPartial) && next < rest.size(); ++next) {
    const Loan& l = b.loans[rest[next]];
    const auto pay = std::find_if(l.events.begin(), l.events.end(), [&](const LoanEvent& e) {
      return e.kind == EventKind::kPay && e.day >= from && e.day <= b.end_day;
    });
    if (pay == l.events.end()) continue;
    KretransRow(ins, ++trans_id, l.no, pay->day, 300, "300", Round1000(pay->pokok / 2), kPartial[k++]);
  }
  // Top-ups whose tranche is paid out on the top-up's own day: the plafond after the top-up
  // takes the tranches up to that day and the one before it those before the top-up, so these
  // loans' plafond grows in the fortnight (the two above, paid the day after, show no growth).
  for (int k = 0; k < 2 && next < rest.size(); ++k, ++next) {
    const Loan& l = b.loans[rest[next]];
    const int day = from + 4 + 5 * k;
    KretransRow(ins, ++trans_id, l.no, day, 80, "080", Round1000(l.plafond / 8), "TOP UP KREDIT");
    KretransRow(ins, ++trans_id, l.no, day, 100, "140", Round1000(l.plafond / 4), "Pencairan tahap 2");
  }
  for (size_t i = 0; i < b.loans.size(); ++i) {
    LoanWalker w(b.loans[i]);
    const LoanDay before = w.At(from - 1);
    const LoanDay& after = w.At(b.end_day);
    if (!before.exists || !after.exists || after.balance <= 0 || after.kol >= before.kol) continue;
    KretransRow(ins, ++trans_id, b.loans[i].no, b.end_day - 2, 60, "060", Round1000(b.loans[i].plafond / 20), "TOP UP KREDIT");
    break;
  }
  const AydaCases ayda = FortnightAyda(b);
  if (ayda.old) {
    KretransRow(ins, ++trans_id, b.loans[ayda.old->loan].no, ayda.old->day, 700, "700", ayda.old->pokok,
                "PENGAMBILALIHAN AGUNAN");
  }
  for (const WriteDown& w : ayda.write_downs)
    KretransRow(ins, ++trans_id, b.loans[w.loan].no, w.day, 711, "711", w.amount, "PENURUNAN NILAI AGUNAN DIAMBIL ALIH");
}

// The merge code ("EC01") of the loans booked as one e-commerce facility: the first two loans
// open at the month's end of a few debtors that have two (one debtor, so one purpose of use),
// the first such debtor always. From a stream of its own. "" for the others.
std::vector<std::string> MergeCodes(const Bank& b) {
  std::vector<std::vector<size_t>> open(b.customers.size());
  for (size_t i = 0; i < b.loans.size(); ++i) {
    LoanWalker w(b.loans[i]);
    const LoanDay& s = w.At(b.end_day);
    if (s.exists && s.balance > 0 && s.writeoff_day < 0)
      open[static_cast<size_t>(b.loans[i].customer)].push_back(i);
  }
  std::vector<std::string> out(b.loans.size());
  bool first = true;
  for (size_t cu = 0; cu < open.size(); ++cu) {
    if (open[cu].size() < 2) continue;
    Rng r = Rng(b.seed).Fork("kredit-gabung", cu);
    if (!r.Chance(40) && !first) continue;
    first = false;
    out[open[cu][0]] = out[open[cu][1]] = "EC01";
  }
  return out;
}

// The bureau codes of a loan the calculation reads beside the others: "P01" (another facility)
// on about 1 % of the loans outside a merge pair, the merge code, a project value on a few
// business loans, the restructuring count of the restructured ones. From streams of their own.
void LoanSlikCodes(BulkInsert& ins, const Rng& root, size_t i, const Loan& l, bool business,
                   const std::string& merge_code, int restructurings) {
  Rng jenis = root.Fork("kredit-p01", i);
  if (jenis.Chance(10) && merge_code.empty()) ins.Set("slik_kode_jenis_kredit", "P01");
  if (!merge_code.empty()) ins.Set("slik_kode_gabung", merge_code);
  Rng proyek = root.Fork("kredit-proyek", i);
  if (business && proyek.Chance(100))
    ins.Set("nilai_proyek", Money(Round1000(l.plafond * proyek.Range(120, 250) / 100)));
  if (restructurings > 0) ins.Set("frekuensi_restrukturisasi", restructurings);
}

void LoadLoans(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  static const char* const kContract[] = {"no_spk_terakhir", "no_spk_akhir", "spk_akhir", "no_akad_akhir",
                                          "slik_no_akad_akhir", "no_spk_addendum", "no_spk_adendum",
                                          "no_spk_baru"};
  // A loan's collateral records as the core keeps them on the loan itself: the first five, the
  // bound ones first, then a foreclosed record.
  std::vector<std::vector<std::string>> loan_collateral(b.loans.size());
  for (const Collateral& col : b.collateral)
    for (int li : col.loans) loan_collateral[static_cast<size_t>(li)].push_back(col.id);
  const std::vector<Takeover> takeovers = Takeovers(b);
  for (const auto& [id, li] : ForeclosedRecords(b, takeovers)) loan_collateral[li].push_back(id);
  const int odd_sector = OutOfRangeSectorLoan(b);
  const std::vector<std::string> merge_codes = MergeCodes(b);
  std::vector<bool> type510(b.loans.size(), false);
  bool type500 = false;
  const int channelled_only = ChannelledOnlyLoan(b);
  Fill(c, conn, "kredit", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.loans.size(); ++i) {
      const Loan& l = b.loans[i];
      const Customer& cu = b.customers[l.customer];
      Rng r = root.Fork("kredit", i);
      LoanWalker w(l);
      const LoanDay& s = w.At(b.end_day);
      const bool restructured = HasEvent(l, EventKind::kRestructure);
      const bool written_off = s.writeoff_day >= 0;
      const bool closed = l.closed_day >= 0;
      const std::string spk = "SPK/" + b.offices[l.office] + "/" + std::to_string(i + 1);
      const std::string kondisi = written_off ? "03" : (closed ? "02" : "00");
      ins.Row()
          .Set("no_rekening", l.no)
          .Set("nasabah_id", cu.id)
          .Set("kode_kantor", b.offices[l.office])
          // Drawn from the index, not the stream, so the other columns keep their values.
          .Set("kode_produk", "K0" + std::to_string(1 + i % 6))
          .Set("status", closed || written_off ? 0 : 1)
          .Set("jml_pinjaman", Money(l.plafond))
          .Set("plafond", r.Chance(100) ? std::nullopt : std::optional<std::string>(Money(l.plafond)))
          .Set("baki_debet", Money(s.balance))
          .Set("saldo_bank", Money(s.balance))
          .Set("kolektibilitas", std::to_string(s.kol))
          .Set("reschedulling", restructured ? 1 : 0)
          .Set("type_kredit", (type510[i] = r.Chance(50)) ? "510" : "100")
          .Set("flag_pelunasan", closed ? 1 : 0)
          .Set("kode_chanelling", r.Chance(30) ? std::optional<std::string>("012") : (r.Chance(500) ? std::optional<std::string>("000") : std::nullopt))
          .Set("no_spk", spk)
          .Set("tgl_realisasi", FormatDate(l.start))
          .Set("tgl_jatuh_tempo", FormatDate(l.maturity))
          .Set("suku_bunga_per_tahun", std::to_string(l.rate_bp / 100) + "." + Pad(l.rate_bp % 100, 2))
          .Set("debius", written_off ? 1 : 0)
          .Set("bi_sifat", r.Chance(30) ? "2" : "3")
          .Set("kode_jenis_usaha", cu.business ? (r.Chance(500) ? "1" : "2") : "4")
          .Set("slik_kode_program_pemerintah", r.Chance(100) ? "" : "10")
          .Set("take_over_dari", r.Chance(30) ? std::optional<std::string>("PT BANK MANDALA NUSANTARA") : std::nullopt)
          .Set("slik_kode_sebab_macet", s.kol == 5 && r.Chance(500) ? std::optional<std::string>("04") : std::nullopt)
          .Set("cara_restrukturisasi", restructured ? std::optional<std::string>("PERPANJANGAN JANGKA WAKTU") : std::nullopt)
          .Set("slik_kode_cara_restrukturisasi", restructured ? std::optional<std::string>("02") : std::nullopt)
          .Set("kondisi", kondisi)
          .Set("slik_kode_kondisi", r.Chance(50) ? std::nullopt : std::optional<std::string>(kondisi))
          .Set("tanggal_kondisi", written_off ? std::optional<std::string>(FormatDate(s.writeoff_day))
                                              : closed ? std::optional<std::string>(FormatDate(l.closed_day)) : std::nullopt)
          .Set("jenis_fasilitas", r.Chance(10) ? "0600" : "0100")
          .Set("slik_kode_sifat_kredit", restructured ? "1" : "9")
          .Set("slik_kode_jenis_kredit", r.Chance(20) ? "N01" : "P99")
          .Set("slik_kode_kategori_debitur", cu.business ? "UM" : "NU")
          .Set("slik_kode_jenis_penggunaan", cu.business ? "1" : "3")
          .Set("slik_kode_orientasi_penggunaan", "3")
          .Set("slik_kode_sektor_ekonomi", cu.business ? "471100" : "009000")
          .Set("sektor_ekonomi", cu.business ? "PERDAGANGAN ECERAN" : "RUMAH TANGGA")
          .Set("slik_kode_valuta", "IDR")
          .Set("slik_kode_jenis_suku_bunga", "1")
          .Set("penjamin", r.Chance(800) ? std::nullopt : std::optional<std::string>(PersonName(r)))
          .Set("identitas_penjamin", r.Chance(800) ? std::nullopt : std::optional<std::string>(Nik(r, cu.kota)))
          .Set("slik_persentasi_penjamin", r.Chance(800) ? std::nullopt : std::optional<std::string>("100"))
          .Set("slik_kode_gol_penjamin", r.Chance(900) ? std::nullopt : std::optional<std::string>("4599"))
          .Set("sumber_dana", r.Chance(500) ? "01" : "");
      if (static_cast<int>(i) == channelled_only) ins.Set("kode_chanelling", "012");
      // Only the shape's latest-contract column exists; the others are ignored by the loader.
      if (restructured) {
        for (const char* col : kContract) ins.Set(col, spk + "/ADD1");
      }
      // Programme codes outside the regulator's list, and a valid one with a consumer use.
      Rng odd = root.Fork("kredit-langka", i);
      if (odd.Chance(30)) ins.Set("slik_kode_program_pemerintah", odd.Chance(500) ? "5" : "15");
      if (!cu.business && odd.Chance(30)) ins.Set("slik_kode_program_pemerintah", "22");
      // Taken over from another bank ("2"), most with the bank named, a few with it left blank.
      Rng tk = root.Fork("kredit-takeover", i);
      if (!restructured && tk.Chance(20)) {
        const uint64_t named = tk.Below(3);
        ins.Set("slik_kode_sifat_kredit", "2")
            .Set("take_over_dari", named == 0 ? std::optional<std::string>("PT BPR ARTHA SEJAHTERA")
                                   : named == 1 ? std::optional<std::string>("") : std::nullopt);
      }
      // The monthly report's debtor group and relation to the bank, from a stream of their own.
      Rng rep = root.Fork("kredit-lapbul", i);
      for (size_t k = 0; k < 5; ++k)
        ins.Set("agunan_id" + std::to_string(k + 1), k < loan_collateral[i].size()
                                                         ? std::optional<std::string>(loan_collateral[i][k])
                                                         : std::nullopt);
      ins.Set("bi_gol_debitur", rep.Chance(30) ? (rep.Chance(500) ? "871" : "") : "875")
          .Set("kode_keterkaitan", rep.Chance(20) ? "1" : "2");
      LoanReportCodes(ins, root, i, l, cu.business, closed, static_cast<int>(i) == odd_sector);
      LoanSlikCodes(ins, root, i, l, cu.business, merge_codes[i],
                    static_cast<int>(std::count_if(l.events.begin(), l.events.end(), [](const LoanEvent& e) {
                      return e.kind == EventKind::kRestructure;
                    })) + (RestructuredAgainDay(b, i) >= 0 ? 1 : 0));
      TksLoanColumns(ins, b, i, s);
      TksLoanClass(ins, s);
      // The first type-510 loan disbursed again in the fortnight is booked as type 500 (the same
      // class), whose disbursements the top-up form may count.
      if (!type500 && type510[i] && OpenBeforeFortnight(b, l)) {
        ins.Set("type_kredit", "500");
        type500 = true;
      }
    }
  });
  int64_t trans_id = 0;
  std::vector<const Takeover*> takeover_of(b.loans.size(), nullptr);
  for (const Takeover& t : takeovers) takeover_of[t.loan] = &t;
  Fill(c, conn, "kretrans", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.loans.size(); ++i) {
      const Loan& l = b.loans[i];
      // Every other written-off loan is booked with code 800, its interest arrears written off
      // with it and collected back (900) with its recoveries; the others keep 810 and 910.
      const bool code800 = i % 2 == 1;
      Rng hb = root.Fork("kretrans-hapus", i);
      int64_t bunga_hapus = 0;
      for (const LoanEvent& e : l.events) {
        int my = 0;
        std::string kode, ket;
        int64_t bunga = e.bunga;
        switch (e.kind) {
          case EventKind::kDisburse: my = 100, kode = "100", ket = "REALISASI KREDIT"; break;
          case EventKind::kPay: my = 200, kode = "200", ket = "ANGSURAN KREDIT"; break;
          case EventKind::kPayoff: my = 300, kode = "300", ket = (trans_id % 3 == 0 ? "PLNS " : "PELUNASAN ") + std::string("KREDIT"); break;
          case EventKind::kWriteOff:
            my = 810, kode = "810", ket = "HAPUS BUKU KREDIT";
            if (code800) {
              my = 800, kode = "800";
              bunga = bunga_hapus = Round1000(e.pokok * hb.Range(3, 10) / 100);
            }
            break;
          case EventKind::kRecovery:
            my = 910, kode = "910", ket = "PENERIMAAN KREDIT HAPUS BUKU";
            if (code800) {
              my = 900, kode = "900";
              bunga = Round1000(bunga_hapus * hb.Range(10, 60) / 100);
              bunga_hapus -= bunga;
            }
            break;
          case EventKind::kHapusTagih:
            my = trans_id % 2 == 0 ? 93 : 930, kode = "930", ket = "HAPUS TAGIH";
            break;
          case EventKind::kRestructure: my = 61, kode = "061", ket = "RESTRUKTURISASI KREDIT"; break;
          case EventKind::kRelax: my = 69, kode = "069", ket = "RESTRUKTURISASI RELAKSASI"; break;
          case EventKind::kCancelRestructure: my = 66, kode = "096", ket = "PEMBATALAN RESTRUKTURISASI"; break;
        }
        ins.Row()
            .Set("kretrans_id", ++trans_id)
            .Set("no_rekening", l.no)
            .Set("tgl_trans", FormatDate(e.day))
            .Set("my_kode_trans", my)
            .Set("kode_trans", kode)
            .Set("pokok", Money(e.pokok))
            .Set("bunga", Money(bunga))
            .Set("denda", "0")
            .Set("keterangan", ket);
        if (e.kind == EventKind::kRestructure) ins.Set("no_spk_akhir", "SPK/" + l.no + "/ADD1");
      }
      if (const Takeover* t = takeover_of[i]) {
        auto row = [&](int day, int code, int64_t pokok, const char* ket) {
          KretransRow(ins, ++trans_id, l.no, day, code, std::to_string(code), pokok, ket);
        };
        row(t->day, 700, t->pokok, "PENGAMBILALIHAN AGUNAN");
        for (const auto& [day, amount] : t->repayments) row(day, 710, amount, "PENJUALAN AGUNAN DIAMBIL ALIH");
      }
    }
    for (size_t i = 0; i < b.loans.size(); ++i) {
      const int day = RestructuredAgainDay(b, i);
      if (day < 0) continue;
      const Loan& l = b.loans[i];
      KretransRow(ins, ++trans_id, l.no, day, 61, "061", 0, "RESTRUKTURISASI KREDIT")
          .Set("no_spk_akhir", "SPK/" + l.no + "/ADD2");
    }
    TopUps(ins, b, trans_id);
    InterestAccruals(ins, b, trans_id);
    FortnightDisbursements(ins, b, type510, trans_id);
    FortnightCreditCases(ins, b, type510, trans_id);
  });
  Fill(c, conn, "kretrans_restruk", [&](BulkInsert& ins) {
    for (const Loan& l : b.loans) {
      for (const LoanEvent& e : l.events) {
        if (e.kind != EventKind::kRestructure) continue;
        ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(e.day)).Set("no_spk_baru", "SPK/" + l.no + "/ADD1");
      }
    }
    for (size_t i = 0; i < b.loans.size(); ++i) {
      const int day = RestructuredAgainDay(b, i);
      if (day < 0) continue;
      const Loan& l = b.loans[i];
      ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(day)).Set("no_spk_baru", "SPK/" + l.no + "/ADD2");
    }
  });
}

// Spouse data on the loans of married debtors, and of a few single or widowed ones (the
// regulator's checks clear those). The debtor's marital status is the customer loader's draw,
// read back once both tables are loaded; the values come from a stream of their own.
void LoadSpouses(Ctx& c, db::Conn& conn) {
  const TableDef* kredit = c.layout.Find("kredit");
  const TableDef* nasabah = c.layout.Find("nasabah");
  if (kredit == nullptr || nasabah == nullptr || kredit->ColumnIndex("no_id_pasangan") < 0 ||
      kredit->ColumnIndex("nama_pasangan") < 0 || kredit->ColumnIndex("tgl_lahir_pasangan") < 0 ||
      nasabah->ColumnIndex("status_marital") < 0)
    return;
  const Bank& b = c.bank;
  const Rng root(b.seed);
  const std::string& db = c.layout.DbOf(*kredit);
  std::map<std::string, std::string> status;
  for (const auto& row : conn.Query("SELECT nasabah_id, status_marital FROM " +
                                    db::QuoteIdent(c.layout.DbOf(*nasabah), "nasabah")).rows)
    if (row.size() == 2 && row[0] && row[1]) status[*row[0]] = *row[1];
  std::vector<std::vector<db::Value>> rows;
  for (size_t i = 0; i < b.loans.size(); ++i) {
    const Customer& cu = b.customers[b.loans[i].customer];
    if (cu.business) continue;
    const auto it = status.find(cu.id);
    if (it == status.end()) continue;
    const bool married = it->second == "Menikah";
    const bool alone = it->second == "Single" || it->second == "Janda";
    Rng r = root.Fork("kredit-pasangan", i);
    if (!(married && r.Chance(900)) && !(alone && r.Chance(100))) continue;
    const std::string nik = Nik(r, cu.kota), name = PersonName(r);
    // A few birth dates are missing or keyed as a placeholder before 1900.
    const uint64_t form = r.Below(100);
    const db::Value birth = form < 3 ? db::Value() : form < 5 ? db::Value(std::string("1899-12-31"))
        : db::Value(FormatDate(DaysFromCivil(static_cast<int>(r.Range(1955, 2003)),
                                             static_cast<int>(r.Range(1, 12)),
                                             static_cast<int>(r.Range(1, 28)))));
    rows.push_back({b.loans[i].no, nik, name, birth});
  }
  if (rows.empty()) return;
  const std::string tmp = db::QuoteIdent(db, "demo_pasangan");
  conn.Exec("DROP TEMPORARY TABLE IF EXISTS " + tmp);
  conn.Exec("CREATE TEMPORARY TABLE " + tmp + " (no_rekening VARCHAR(40) PRIMARY KEY, nik "
            "VARCHAR(40), nama VARCHAR(100), tgl DATE NULL)");
  for (size_t from = 0; from < rows.size(); from += 500) {
    std::string sql = "INSERT INTO " + tmp + " VALUES ";
    std::vector<db::Value> args;
    for (size_t k = from; k < std::min(rows.size(), from + 500); ++k) {
      sql += k > from ? ",(?,?,?,?)" : "(?,?,?,?)";
      args.insert(args.end(), rows[k].begin(), rows[k].end());
    }
    conn.Exec(sql, args);
  }
  conn.Exec("UPDATE " + db::QuoteIdent(db, "kredit") + " AS k JOIN " + tmp +
            " AS p ON p.no_rekening = k.no_rekening SET k.no_id_pasangan = p.nik, k.nama_pasangan "
            "= p.nama, k.tgl_lahir_pasangan = p.tgl");
  conn.Exec("DROP TEMPORARY TABLE " + tmp);
}

// The values the monthly report counts a collateral record by: its legal binding by kind
// (land "6" or "c", vehicles "5" or "h", pledges "a", a few unbound "z"), the market value, the
// mortgage or fiduciary value, the blocked balance of a pledged account and the land's place.
void CollateralValues(BulkInsert& ins, Rng r, const std::string& kind, int64_t value, const std::string& loan) {
  const bool land = kind == "4" || kind == "5", vehicle = kind == "6" || kind == "7";
  std::string ikatan = land ? (r.Chance(700) ? "6" : "c") : vehicle ? (r.Chance(700) ? "5" : "h") : "a";
  if (r.Chance(30)) ikatan = "z";
  ins.Set("ikatan_agunan", ikatan)
      .Set("nilai_pasar_detail", Money(Round1000(value * r.Range(100, 130) / 100)))
      .Set("nilai_apht_detail", land ? Money(value) : "0")
      .Set("nilai_fidusia_detail", vehicle ? Money(value) : "0")
      .Set("nilai_ayda_detail", "0")
      .Set("saldo_blokir_dep_agunan", kind == "1" ? Money(value) : "0")
      .Set("saldo_blokir_tab_agunan", kind == "2" ? Money(value) : "0")
      .Set("norek_dep_agunan", kind == "1" || kind == "2" ? std::optional<std::string>("DEP-" + loan) : std::nullopt);
  if (land) {
    static const char* const kVillage[] = {"SARIHARJO", "CATURTUNGGAL", "WEDOMARTANI", "BANGUNTAPAN"};
    ins.Set("tanah_desa", r.Pick(kVillage)).Set("tanah_kelurahan", r.Pick(kVillage)).Set("tanah_kabupaten", r.Pick(kPlace));
  }
}

// The collateral's detailed kind as the monthly report groups it: land "6", vehicles "5", the
// others their own kind code (deposits, savings, gold).
std::string CollateralDetailKind(const std::string& kind) {
  if (kind == "4" || kind == "5") return "6";
  if (kind == "6" || kind == "7") return "5";
  return kind;
}

// Two time deposits pledged as collateral (`norek_dep_agunan`): one on a loan still open at the
// end of the history, one on a loan paid off, by collateral index. Deposit collateral is
// preferred; the deposits are the first two live ones held in the bank's own name.
std::map<size_t, std::string> DepositPledges(const Bank& b) {
  std::vector<std::string> deposits;
  for (size_t i = 0; i < b.deposits.size() && deposits.size() < 2; ++i) {
    const Deposit& d = b.deposits[i];
    if (d.close_day < 0 && i % 41 != 7 && d.open_day <= b.end_day && DepositBalance(d, b.end_day) > 0)
      deposits.push_back(d.no);
  }
  std::map<size_t, std::string> out;
  if (deposits.size() < 2) return out;
  int live = -1, paid = -1;
  for (int pass = 0; pass < 2 && (live < 0 || paid < 0); ++pass) {
    for (size_t i = 0; i < b.collateral.size() && (live < 0 || paid < 0); ++i) {
      const Collateral& col = b.collateral[i];
      if (col.loans.size() != 1 || (pass == 0 && col.kind != "1")) continue;
      const Loan& l = b.loans[col.loans.front()];
      if (paid < 0 && l.closed_day >= 0 && l.closed_day <= b.end_day) {
        paid = static_cast<int>(i);
      } else if (live < 0 && l.closed_day < 0 && static_cast<int>(i) != paid && LoanWalker(l).At(b.end_day).balance > 0) {
        live = static_cast<int>(i);
      }
    }
  }
  if (live >= 0) out[static_cast<size_t>(live)] = deposits[0];
  if (paid >= 0) out[static_cast<size_t>(paid)] = deposits[1];
  return out;
}

// The collateral kinds and bindings the fortnightly report's collateral rule tells apart, one on
// each of the first single-loan records of such loans (the last one with every value 0), by
// collateral index.
std::map<size_t, std::pair<const char*, const char*>> CollateralVariety(const Bank& b) {
  static const std::pair<const char*, const char*> kVariety[] = {
      {"5", "h"}, {"5", "k"}, {"5", "z"}, {"5", ""}, {"6", "c"}, {"6", "e"}, {"6", "f"},
      {"6", "g"}, {"6", "x"}, {"8", "b"}, {"9", "h"}, {"9", "k"}, {"5", "h"}};
  std::map<size_t, std::pair<const char*, const char*>> out;
  std::set<int> seen;
  for (size_t i = 0; i < b.collateral.size() && out.size() < std::size(kVariety); ++i) {
    const Collateral& col = b.collateral[i];
    if (col.loans.size() != 1 || !seen.insert(col.loans.front()).second) continue;
    if (!OpenBeforeFortnight(b, b.loans[col.loans.front()])) continue;
    out[i] = kVariety[out.size()];
  }
  return out;
}

void LoadCollateral(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  const std::vector<std::pair<std::string, size_t>> foreclosed = ForeclosedRecords(b, Takeovers(b));
  const int long_loss = LongLossLoan(b);
  static const char* const kBind[] = {"b", "c", "e", "f", "h", "x"};
  static const char* const kProof[] = {"SHM", "SHM 123", "-", "BPKB", "SHGB"};
  static const char* const kAppraiser[] = {"TIDAK ADA", "n/a", "Kjpp 1"};
  const std::map<size_t, std::string> pledges = DepositPledges(b);
  const std::map<size_t, std::pair<const char*, const char*>> variety = CollateralVariety(b);
  Fill(c, conn, "kre_agunan", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.collateral.size(); ++i) {
      const Collateral& col = b.collateral[i];
      Rng r = root.Fork("agunan", i);
      const Loan& first = b.loans[col.loans.front()];
      const bool shared = col.loans.size() > 1;
      const bool independent = r.Chance(200);
      ins.Row()
          .Set("agunan_id", col.id)
          .Set("no_rekening_agunan", r.Chance(50) ? std::nullopt : std::optional<std::string>(first.no))
          .Set("no_rekening", first.no)
          .Set("kode_kantor", b.offices[col.office])
          .Set("tgl_register", FormatDate(first.start))
          .Set("kode_jenis_agunan", col.kind)
          .Set("ikatan_agunan_detail", r.Pick(kBind))
          .Set("jenis_pengikatan", "HAK TANGGUNGAN")
          .Set("slik_status_agunan", r.Chance(30) ? "2" : "1")
          .Set("pemilik_agunan", PersonName(r))
          .Set("bukti_milik", r.Pick(kProof))
          .Set("deskripsi_ringkas", std::string("AGUNAN ") + col.kind + (r.Chance(20) ? "\nBARIS KEDUA | \xE2\x80\x9C" "KUTIP\xE2\x80\x9D" : ""))
          .Set("alamat_agunan", r.Pick(kStreet))
          .Set("dati2_lokasi_agunan", b.customers[first.customer].kota)
          .Set("nilai_njop_detail", Money(col.value * 8 / 10))
          .Set("nilai_taksasi_detail", Money(col.value))
          .Set("nilai_agunan_bank", Money(col.value))
          .Set("nilai_agunan", Money(col.value))
          .Set("nilai_agunan_penilai", independent ? Money(col.value) : "0")
          .Set("tgl_penilaian", FormatDate(first.start))
          .Set("penilai_independen", independent ? std::optional<std::string>(r.Pick(kAppraiser)) : std::nullopt)
          .Set("paripasu", shared ? std::string("60") : std::string("0"))
          .Set("slik_status_paripasu", shared ? "Y" : "T")
          .Set("slik_status_joint", "T")
          .Set("asuransi", r.Chance(500) ? std::optional<std::string>("ASURANSI JIWA") : std::nullopt)
          .Set("slik_diasuransikan", "T");
      // Odd codes the collateral normalisers exist for: a bare core code, a released status in
      // its other spellings, a share above 100 % and an unknown binding.
      Rng odd = root.Fork("agunan-langka", i);
      if (odd.Chance(20)) ins.Set("slik_kode_jenis_agunan", odd.Chance(500) ? "8" : "AN");
      if (odd.Chance(20)) ins.Set("slik_status_agunan", odd.Chance(500) ? "02" : "L");
      if (shared && odd.Chance(200)) ins.Set("paripasu", "120");
      if (odd.Chance(20)) ins.Set("ikatan_agunan_detail", "z");
      if (long_loss >= 0 && col.loans.size() == 1 && col.loans.front() == long_loss) {
        ins.Set("ikatan_agunan_detail", "c").Set("nilai_agunan_penilai", "0").SetNull("penilai_independen");
      }
      CollateralValues(ins, root.Fork("agunan-lapbul", i), col.kind, col.value, first.no);
      if (auto p = pledges.find(i); p != pledges.end())
        ins.Set("norek_dep_agunan", p->second).Set("saldo_blokir_dep_agunan", Money(col.value)).Set("no_rekening_agunan", first.no);
      ins.Set("jenis_agunan_detail", CollateralDetailKind(col.kind));
      if (auto v = variety.find(i); v != variety.end()) {
        ins.Set("jenis_agunan_detail", v->second.first).Set("ikatan_agunan_detail", v->second.second);
        if (std::next(v) == variety.end() && variety.size() == 13)
          ins.Set("nilai_njop_detail", "0").Set("nilai_taksasi_detail", "0").Set("nilai_pasar_detail", "0");
      }
      // The long loss loan's "c" record carries its mortgage-power value whatever its kind, so
      // the loss-loan haircut has a value to halve.
      if (long_loss >= 0 && col.loans.size() == 1 && col.loans.front() == long_loss)
        ins.Set("nilai_apht_detail", Money(col.value));
    }
    // The foreclosed loans' records the bank took over (land, bound by a mortgage).
    for (const auto& [id, li] : foreclosed) {
      const Loan& l = b.loans[li];
      const int64_t value = Round1000(l.plafond * 3 / 2);
      ins.Row()
          .Set("agunan_id", id)
          .Set("no_rekening_agunan", l.no)
          .Set("no_rekening", l.no)
          .Set("kode_kantor", b.offices[l.office])
          .Set("tgl_register", FormatDate(l.start))
          .Set("kode_jenis_agunan", "4")
          .Set("ikatan_agunan_detail", "c")
          .Set("jenis_pengikatan", "HAK TANGGUNGAN")
          .Set("slik_status_agunan", "1")
          .Set("deskripsi_ringkas", "AGUNAN DIAMBIL ALIH")
          .Set("alamat_agunan", "JL. MERDEKA " + id)
          .Set("dati2_lokasi_agunan", b.customers[l.customer].kota)
          .Set("nilai_taksasi_detail", Money(value))
          .Set("nilai_agunan", Money(value))
          .Set("tgl_penilaian", FormatDate(l.start))
          .Set("slik_status_paripasu", "T")
          .Set("slik_status_joint", "T")
          .Set("slik_diasuransikan", "T");
      CollateralValues(ins, root.Fork("agunan-ayda", li), "4", value, l.no);
      ins.Set("jenis_agunan_detail", CollateralDetailKind("4"));
    }
  });
  Fill(c, conn, "kre_agunan_relasi", [&](BulkInsert& ins) {
    std::set<int> with_first;  // loans whose first collateral is written
    auto relation = [&](const std::string& id, int li) {
      ins.Row().Set("agunan_id", id).Set("no_rekening", b.loans[li].no).Set("primer", with_first.insert(li).second ? 1 : 0);
    };
    for (const Collateral& col : b.collateral) {
      for (int li : col.loans) relation(col.id, li);
    }
    for (const auto& [id, li] : foreclosed) relation(id, static_cast<int>(li));
  });
  Fill(c, conn, "kre_data_agunan_trans", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (size_t i = 0; i < b.collateral.size(); ++i) {
      const Collateral& col = b.collateral[i];
      const Loan& first = b.loans[col.loans.front()];
      ins.Row().Set("id_trans", ++id).Set("no_rekening", first.no).Set("agunan_id", col.id).Set("kode_trans", "01").Set("tgl_trans", FormatDate(first.start));
      if (first.closed_day >= 0) {  // released when the loan was paid off
        ins.Row().Set("id_trans", ++id).Set("no_rekening", first.no).Set("agunan_id", col.id).Set("kode_trans", "02").Set("tgl_trans", FormatDate(first.closed_day));
      }
    }
  });
}

// What the monthly report's loan form reads beside the loans: fees amortised month by month
// (100 at the start, 200 at each month end of the history), the reserves of restructured loans,
// flat-rate differences on a few loans, the impairment method of the doubtful ones and the
// product list.
void LoadLoanAccruals(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  auto months_between = [](int from, int to) {
    const Civil a = CivilFromDays(from), z = CivilFromDays(to);
    return (z.y - a.y) * 12 + (z.m - a.m);
  };
  Fill(c, conn, "kre_accru_kyd", [&](BulkInsert& ins) {
    for (const Loan& l : b.loans) {
      if (l.start > b.end_day) continue;
      const int64_t provisi = Round1000(l.plafond / 100), biaya = Round1000(l.plafond / 200);
      const int64_t adm = 50000;
      ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(l.start)).Set("my_kode_trans", 100)
          .Set("provisi", Money(provisi)).Set("adm_lainnya", Money(adm)).Set("adm_lainnya1", "0")
          .Set("biaya", Money(biaya));
      const int tenor = std::max(1, l.tenor);
      int64_t done_p = 0, done_a = 0, done_b = 0;
      for (int me : b.month_ends) {
        if (me < l.start || (l.closed_day >= 0 && l.closed_day < me)) continue;
        const int64_t k = std::min(tenor, months_between(l.start, me));
        const int64_t p = provisi * k / tenor - done_p, a = adm * k / tenor - done_a, bi = biaya * k / tenor - done_b;
        if (p == 0 && a == 0 && bi == 0) continue;
        done_p += p, done_a += a, done_b += bi;
        ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(me)).Set("my_kode_trans", 200)
            .Set("provisi", Money(p)).Set("adm_lainnya", Money(a)).Set("adm_lainnya1", "0")
            .Set("biaya", Money(bi));
      }
    }
  });
  Fill(c, conn, "kre_accru_kyd_cad_restruk", [&](BulkInsert& ins) {
    for (const Loan& l : b.loans) {
      for (const LoanEvent& e : l.events) {
        if (e.kind != EventKind::kRestructure || e.day > b.end_day) continue;
        const std::string deferred = Money(Round1000(l.plafond / 100));
        ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(e.day)).Set("my_kode_trans", 100)
            .Set("cad_restruk", Money(Round1000(l.plafond * 3 / 100))).Set("bunga_ditangguhkan", deferred)
            .Set("bunga_kapitalisasi", deferred);
        break;
      }
    }
  });
  Fill(c, conn, "kre_selisih_flat", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.loans.size(); ++i) {
      const Loan& l = b.loans[i];
      Rng r = root.Fork("selisih-flat", i);
      if (l.start > b.end_day || !r.Chance(30)) continue;
      const int64_t up = r.Range(10, 90) * 1000;
      ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(l.start)).Set("my_kode_trans", 100)
          .Set("selisih", Money(up));
      ins.Row().Set("no_rekening", l.no).Set("tgl_trans", FormatDate(std::max(l.start, b.month_ends.front())))
          .Set("my_kode_trans", 200).Set("selisih", Money(up / 2000 * 1000));
    }
  });
  Fill(c, conn, "ckpn_detail", [&](BulkInsert& ins) {
    for (const Loan& l : b.loans) {
      if (l.start > b.end_day) continue;
      LoanWalker w(l);
      const LoanDay& s = w.At(b.end_day);
      if (!s.exists || s.balance <= 0 || s.kol < 3) continue;
      ins.Row().Set("no_rekening", l.no).Set("tanggal_periode", FormatDate(b.end_day))
          .Set("is_individu", l.plafond >= 100000000 ? 1 : 0);
    }
  });
}

// ---- placements with other banks, deposit terms, journal modules ------------------------

// The bank's placements: current account, savings and deposits, at commercial banks (6-digit
// codes) and rural banks (6 or 9 digits); the last is an account at the bank itself.
struct AbaBank {
  const char* nama;
  const char* sandi_bank;  // nullptr: NULL
  const char* sandi_bpr;
  const char* jenis;       // "10" current account, "20" savings, "30" deposit
};
// The bank's own code: an account it keeps at itself is no placement.
constexpr std::string_view kSandiBankSendiri = "600123";
const AbaBank kAbaBanks[] = {
    {"PT BANK MANDALA NUSANTARA", "009", nullptr, "10"},
    {"PT BANK PEMBANGUNAN DAERAH", "112", nullptr, "20"},
    {"PT BPR MITRA", nullptr, "600456789", "30"},
    {"PT BPR SEJAHTERA ABADI", nullptr, "600321", "30"},
    {"PT BPR DEMO SEJAHTERA", "600123", nullptr, "20"},
};

std::optional<std::string> Opt(const char* v) {
  return v == nullptr ? std::nullopt : std::optional<std::string>(v);
}

int AbaStart(const Bank& b, int i) { return std::min(b.end_day - 40, b.start_day + 20 + i * 37); }

// The principal placed with bank i of kAbaBanks, drawn from its transactions' stream.
int64_t AbaAmount(const Rng& root, int i) { return root.Fork("abatrans", static_cast<uint64_t>(i)).Range(10, 90) * 1000000; }

// The placement's principal on `day`: placed at its start, the first one a quarter repaid two
// months later (as its transactions book it).
int64_t AbaBalance(const Bank& b, const Rng& root, int i, int day) {
  if (day < AbaStart(b, i)) return 0;
  const int64_t amount = AbaAmount(root, i);
  return i == 0 && day >= AddMonths(AbaStart(b, i), 2) ? amount - amount / 4 : amount;
}

// The start of a deposit's running term at `day`: an automatic rollover renews it at every
// maturity that has passed.
int DepositTermStart(const Deposit& d, int day) {
  int start = d.open_day;
  if (!d.aro || d.close_day >= 0) return start;
  while (AddMonths(start, d.tenor) <= day) start = AddMonths(start, d.tenor);
  return start;
}

// The report of the last month is made in the first days after it, when the core has already
// renewed the automatic rollovers falling due then: the master holds the new term, and the
// rollover history the term the month end saw. The renewal day, or -1.
int RenewedAfterEnd(const Bank& b, const Deposit& d) {
  if (!d.aro || d.close_day >= 0 || d.open_day > b.end_day) return -1;
  const int next = AddMonths(DepositTermStart(d, b.end_day), d.tenor);
  return next <= b.end_day + 10 ? next : -1;
}

// The module a journal came from, as the core marks it; opening and closing journals are the
// ledger's own.
const char* JournalModule(const Journal& j) {
  if (j.kode_jurnal != "UMM") return "GL";
  static const char* const kModules[] = {"TAB", "DEP", "KRE", "GL"};
  return kModules[static_cast<unsigned>(j.day) % 4];
}

// ---- the deposit-side cases the customer-view report must meet --------------------------------
// Picked by index from the generated accounts, so that the model's streams stay as they are.

bool PlainKey(const std::string& key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char ch) { return std::isalnum(ch); });
}

// Customers holding a savings balance at the month end under a plain key: the co-holders of
// joint accounts, so that every co-holder is a customer the report lists.
std::vector<int> JointCandidates(const Bank& b) {
  std::vector<int> out;
  std::vector<bool> seen(b.customers.size(), false);
  for (const Savings& s : b.savings) {
    if (seen[s.customer] || SavingsBalance(s, b.end_day) <= 0) continue;
    if (!PlainKey(b.customers[s.customer].id)) continue;
    seen[s.customer] = true;
    out.push_back(s.customer);
  }
  return out;
}

// A joint account's holder list as the core keeps it, the owner first: one co-holder, every
// third account two. `odd` (the savings' first four) gives the lists the core has been seen to
// hold: a co-holder no customer has, one named twice, another key before the owner, and seven
// holders.
std::string JointHolders(const Bank& b, const std::vector<int>& pool, int owner, size_t k, int odd) {
  std::vector<std::string> co;
  for (size_t step = 1; co.size() < 6 && !pool.empty() && step <= pool.size() + 6; ++step) {
    const int cust = pool[(k * 7 + step * 13) % pool.size()];
    const std::string& id = b.customers[cust].id;
    if (cust != owner && std::find(co.begin(), co.end(), id) == co.end()) co.push_back(id);
  }
  const std::string& first = b.customers[owner].id;
  if (co.size() < 6) return first + (co.empty() ? "" : ";" + co[0]);
  switch (odd) {
    case 0: return first + ";" + co[0] + ";TAKDIKENAL01";
    case 1: return first + ";" + co[0] + ";" + co[0];
    case 2: return "X;" + first;
    case 3: {
      std::string all = first;
      for (const std::string& id : co) all += ";" + id;
      return all;
    }
    default: return first + ";" + co[0] + (k % 3 == 0 ? ";" + co[1] : "");
  }
}

// The savings given rates on either side of the insured ceiling: a current account (kind "10")
// at 6.50, the next one at 2.00.
constexpr size_t kHighRateSavings = 11, kLowRateSavings = 12;
bool CurrentSavings(const Bank& b, const Savings& s) { return s.customer % 5 != 0 && SavingsBalance(s, b.end_day) > 0; }

// The index of the first account of `v` from `from` on with a plain number that `ok` accepts,
// or v.size().
template <class T, class F>
size_t FirstFrom(const std::vector<T>& v, size_t from, F ok) {
  for (size_t i = from; i < v.size(); ++i)
    if (PlainKey(v[i].no) && ok(v[i])) return i;
  return v.size();
}

// A live deposit of the month end with no rollover at all: the one whose registration the core
// moved past the month end.
size_t LateRegisteredDeposit(const Bank& b) {
  return FirstFrom(b.deposits, 3, [&](const Deposit& d) {
    return d.close_day < 0 && d.open_day < b.end_day - 40 && DepositTermStart(d, b.end_day) == d.open_day &&
           RenewedAfterEnd(b, d) < 0;
  });
}

// A deposit live through the last months whose December interest is paid out on the month end.
size_t InterestPaidAtEnd(const Bank& b) {
  return FirstFrom(b.deposits, 1, [&](const Deposit& d) {
    return d.close_day < 0 && d.open_day < AddMonths(b.end_day, -4);
  });
}

// A deposit renewed just after the month end whose earlier rollover the history does not keep.
size_t OnlyRolledAfterEnd(const Bank& b) {
  return FirstFrom(b.deposits, 0, [&](const Deposit& d) { return RenewedAfterEnd(b, d) >= 0; });
}

struct SavingsCases {
  size_t high = SIZE_MAX, low = SIZE_MAX, open_term = SIZE_MAX, over_blocked = SIZE_MAX;
};
SavingsCases PickSavingsCases(const Bank& b) {
  SavingsCases c;
  c.high = FirstFrom(b.savings, kHighRateSavings, [&](const Savings& s) { return CurrentSavings(b, s); });
  c.low = FirstFrom(b.savings, c.high + 1, [&](const Savings& s) { return CurrentSavings(b, s); });
  c.open_term = FirstFrom(b.savings, 0, [&](const Savings& s) {
    return s.customer % 5 == 0 && SavingsBalance(s, b.end_day) > 0;
  });
  c.over_blocked = FirstFrom(b.savings, c.low + 1, [&](const Savings& s) {
    return s.blocked > 0 && SavingsBalance(s, b.end_day) > 0;
  });
  return c;
}

void LoadSavings(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const std::vector<int> pool = JointCandidates(b);
  const SavingsCases odd = PickSavingsCases(b);
  Fill(c, conn, "tabung", [&](BulkInsert& ins) {
    size_t joint_seq = 0;
    for (size_t i = 0; i < b.savings.size(); ++i) {
      const Savings& s = b.savings[i];
      const int64_t balance = SavingsBalance(s, b.end_day);
      // One pledge the core left above the balance the account came down to.
      const std::string blocked =
          Money(i == odd.over_blocked ? balance + s.blocked : std::min(s.blocked, balance));
      const std::string holders = s.joint ? JointHolders(b, pool, s.customer, joint_seq, static_cast<int>(joint_seq)) : "";
      if (s.joint) ++joint_seq;
      const int rate_bp = i == odd.high ? 650 : i == odd.low ? 200 : s.rate_bp;
      ins.Row()
          .Set("no_rekening", s.no)
          .Set("nasabah_id", b.customers[s.customer].id)
          .Set("kode_kantor", b.offices[s.office])
          .Set("kode_produk", "01")
          .Set("tgl_buka", FormatDate(s.open_day))
          .Set("saldo_akhir", Money(SavingsBalance(s, b.end_day)))
          .Set("suku_bunga", std::to_string(rate_bp / 100) + "." + Pad(rate_bp % 100, 2))
          .Set("kode_keterkaitan", s.customer % 97 == 0 ? "1" : "2")
          .Set("joint_account", holders)
          .Set("join_account", holders)
          .Set("saldo_blokir", blocked)
          .Set("nominal_blokir", blocked)
          .Set("status", "A")
          .Set("kode_jenis", s.customer % 5 == 0 ? "20" : "10")
          .Set("kode_bi_pemilik", "")
          .Set("tgl_register", FormatDate(s.open_day))
          // the core's "no maturity" on one term savings
          .Set("tgl_jt", i == odd.open_term ? std::optional<std::string>("1899-12-31") : std::nullopt)
          // a few accounts belong to other banks; drawn from the index
          .Set("abp", i % 97 == 41 ? 1 : 0);
    }
    // An inter-office savings account ("AKP"): money passes through it within December and it
    // closes the month empty, so no balance, history row or ledger figure carries it.
    ins.Row()
        .Set("no_rekening", kInterOfficeSavings)
        .Set("nasabah_id", b.customers[0].id)
        .Set("kode_kantor", b.offices[0])
        .Set("kode_produk", "AKP")
        .Set("tgl_buka", FormatDate(b.start_day))
        .Set("saldo_akhir", "0.00")
        .Set("suku_bunga", "0.00")
        .Set("kode_keterkaitan", "2")
        .Set("joint_account", "")
        .Set("join_account", "")
        .Set("saldo_blokir", "0.00")
        .Set("nominal_blokir", "0.00")
        .Set("status", "A")
        .Set("kode_jenis", "10")
        .Set("kode_bi_pemilik", "")
        .Set("tgl_register", FormatDate(b.start_day))
        .Set("tgl_jt", std::nullopt)
        .Set("abp", 0);
  });
  const size_t late = LateRegisteredDeposit(b);
  Fill(c, conn, "deposito", [&](BulkInsert& ins) {
    size_t joint_seq = 0;
    for (size_t i = 0; i < b.deposits.size(); ++i) {
      const Deposit& d = b.deposits[i];
      const std::string holders = d.joint ? JointHolders(b, pool, d.customer, joint_seq++, -1) : "";
      const int maturity = AddMonths(d.open_day, d.tenor);
      const int start = DepositTermStart(d, b.end_day);
      ins.Row()
          .Set("no_rekening", d.no)
          .Set("nasabah_id", b.customers[d.customer].id)
          .Set("kode_kantor", b.offices[d.office])
          .Set("tgl_buka", FormatDate(d.open_day))
          .Set("tgl_jatuh_tempo", FormatDate(d.close_day >= 0 ? d.close_day : maturity))
          .Set("jangka_waktu", d.tenor)
          .Set("nominal", Money(d.nominal))
          .Set("saldo_akhir", Money(DepositBalance(d, b.end_day)))
          .Set("suku_bunga", std::to_string(d.rate_bp / 100) + "." + Pad(d.rate_bp % 100, 2))
          .Set("aro", d.aro ? "Y" : "T")
          .Set("joint_account", holders)
          .Set("join_account", holders)
          .Set("saldo_blokir", Money(d.blocked))
          .Set("nominal_blokir", Money(d.blocked))
          .Set("status", d.close_day >= 0 ? "C" : "A")
          .Set("kode_keterkaitan", d.customer % 97 == 0 ? "1" : "2")
          .Set("tgl_mulai", FormatDate(start))
          .Set("tgl_jt", FormatDate(d.close_day >= 0 ? d.close_day : AddMonths(start, d.tenor)))
          // a few live deposits are held whole by the bank (status 3)
          .Set("status_aktif", d.close_day >= 0 ? 2 : i % 41 == 7 ? 3 : 1)
          .Set("kode_bi_pemilik", "")
          .Set("abp", 0);
      if (const int renewed = RenewedAfterEnd(b, d); renewed >= 0)
        ins.Set("tgl_mulai", FormatDate(renewed)).Set("tgl_jt", FormatDate(AddMonths(renewed, d.tenor)));
      // A registration the core corrected after the month end, without a rollover behind it.
      if (i == late) ins.Set("tgl_mulai", FormatDate(b.end_day + 5)).Set("tgl_jt", FormatDate(AddMonths(b.end_day + 5, d.tenor)));
    }
  });
  Fill(c, conn, "aba", [&](BulkInsert& ins) {
    for (int i = 0; i < static_cast<int>(std::size(kAbaBanks)); ++i) {
      const AbaBank& a = kAbaBanks[i];
      ins.Row()
          .Set("no_rekening", "ABA" + Pad(i + 1, 4))
          .Set("nama_bank", a.nama)
          .Set("no_alternatif", "ALT-" + Pad(i + 1, 4))
          .Set("no_rekening_bank", std::to_string(1230000000LL + i * 7919))
          .Set("kode_kantor", b.offices[static_cast<size_t>(i) % b.offices.size()])
          .Set("sandi_bank", Opt(a.sandi_bank))
          .Set("sandi_bpr", Opt(a.sandi_bpr))
          .Set("lokasi_bank", "0191")
          .Set("jenis", a.jenis)
          .Set("keterkaitan", "2")
          .Set("tgl_mulai", FormatDate(AbaStart(b, i)))
          .Set("tgl_jt", a.jenis[0] == '3' ? std::optional<std::string>(FormatDate(AddMonths(AbaStart(b, i), 12)))
                                           : std::nullopt)
          .Set("kualitas", i == 1 ? "" : "1")
          .Set("suku_bunga", a.jenis[0] == '1' ? "0.50" : a.jenis[0] == '2' ? "2.50" : "5.75")
          .Set("saldo_blokir", i == 2 ? "5000000" : "0")
          .Set("jenis_bank", a.sandi_bpr ? "2" : "1")
          .Set("npwp", i == 0 ? std::nullopt : std::optional<std::string>("01.234.567." + std::to_string(i) + "-901.000"))
          .Set("no_tlp", "0274-5" + Pad(i + 1, 5))
          .Set("alamat", std::string("JL. PANGERAN ANTASARI NO. ") + std::to_string(i + 3))
          .Set("jkw", a.jenis[0] == '3' ? 12 : 0);
      TksPlacementColumns(ins, AbaBalance(b, Rng(b.seed), i, b.end_day));
    }
  });
}

// The share [from, to) of `n` items that slice `k` of `slices` takes.
std::pair<size_t, size_t> SliceOf(size_t n, size_t k, size_t slices) { return {n * k / slices, n * (k + 1) / slices}; }

// The balance tables of savings and deposits: month ends, the days an account moved and every
// day of the last five weeks; one slice of the accounts (of the days for the dated snapshots),
// on its own connection.
void LoadDepositHistories(Ctx& c, db::Conn& conn, size_t slice, size_t slices) {
  const Bank& b = c.bank;
  Fill(c, conn, "tabung_history", [&](BulkInsert& ins) {
    const auto [from, to] = SliceOf(b.savings.size(), slice, slices);
    for (size_t i = from; i < to; ++i) {
      const Savings& s = b.savings[i];
      std::vector<int> days(b.daily_days);
      for (const auto& m : s.moves) days.push_back(m.first);
      std::sort(days.begin(), days.end());
      days.erase(std::unique(days.begin(), days.end()), days.end());
      for (int d : days) {
        if (d < s.open_day) continue;
        ins.Row().Set("no_rekening", s.no).Set("tanggal", FormatDate(d)).Set("saldo_akhir", Money(SavingsBalance(s, d)));
      }
    }
  });
  Fill(c, conn, "deposito_history", [&](BulkInsert& ins) {
    const auto [from, to] = SliceOf(b.deposits.size(), slice, slices);
    for (size_t i = from; i < to; ++i) {
      const Deposit& d = b.deposits[i];
      for (int day : b.daily_days) {
        if (day < d.open_day || (d.close_day >= 0 && day > d.close_day)) continue;
        ins.Row().Set("no_rekening", d.no).Set("tanggal", FormatDate(day)).Set("saldo_akhir", Money(DepositBalance(d, day)));
      }
    }
  });
  const auto [first, last] = SliceOf(b.daily_days.size(), slice, slices);
  for (size_t k = first; k < last; ++k) {
    const int day = b.daily_days[k];
    Fill(c, conn, "tabung_" + Yymmdd(day), [&](BulkInsert& ins) {
      for (const Savings& s : b.savings) {
        if (day >= s.open_day) ins.Row().Set("no_rekening", s.no).Set("saldo_akhir", Money(SavingsBalance(s, day)));
      }
    });
    Fill(c, conn, "deposito_" + Yymmdd(day), [&](BulkInsert& ins) {
      for (const Deposit& d : b.deposits) {
        if (day >= d.open_day && (d.close_day < 0 || day <= d.close_day)) {
          ins.Row().Set("no_rekening", d.no).Set("saldo_akhir", Money(DepositBalance(d, day)));
        }
      }
    });
  }
}

// ---- inputs of the deposit, interbank, borrowing, asset and transaction forms ---------------
// Each table draws from streams of its own, so that the tables above keep their values.

// Savings costs and the last three months of savings and deposit transactions, deposit fees
// and rollovers.
void LoadDepositDetails(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  const int window = MonthEnd(AddMonths(b.end_day, -3));  // the three months after this day
  Fill(c, conn, "tab_biaya_trans", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.savings.size(); i += 9) {
      const Savings& s = b.savings[i];
      Rng r = root.Fork("tab_biaya_trans", i);
      const int64_t fee = r.Range(5, 25) * 1000;
      ins.Row().Set("no_rekening", s.no).Set("tgl_trans", FormatDate(s.open_day)).Set("my_kode_trans", 100)
          .Set("jml_biaya", Money(fee));
      const int later = MonthEnd(std::max(s.open_day, window));
      ins.Row().Set("no_rekening", s.no).Set("tgl_trans", FormatDate(later)).Set("my_kode_trans", 200)
          .Set("jml_biaya", Money(fee / 5));
    }
  });
  Fill(c, conn, "tabtrans", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (size_t i = 0; i < b.savings.size(); ++i) {
      const Savings& s = b.savings[i];
      Rng r = root.Fork("tabtrans", i);
      for (const auto& [day, amount] : s.moves) {
        if (day <= window) continue;
        // Mostly teller cash ("100"/"200"), some transfers ("101"/"201") and a few old codes.
        const bool in = amount > 0;
        const char* code = r.Chance(150) ? (in ? "101" : "201") : r.Chance(60) ? (in ? "10" : "20") : (in ? "100" : "200");
        ins.Row().Set("tabtrans_id", ++id).Set("no_rekening", s.no).Set("tgl_trans", FormatDate(day))
            .Set("kode_trans", code).Set("my_kode_trans", in ? 100 : 200).Set("pokok", Money(in ? amount : -amount));
      }
    }
    // The inter-office account's pass-through in the last month: in by cash, out the next day.
    const int in_day = b.month_ends.back() - 20, out_day = in_day + 1;
    for (const auto& [day, code, my] : {std::tuple{in_day, "100", 100}, std::tuple{out_day, "200", 200}})
      ins.Row().Set("tabtrans_id", ++id).Set("no_rekening", kInterOfficeSavings).Set("tgl_trans", FormatDate(day))
          .Set("kode_trans", code).Set("my_kode_trans", my).Set("pokok", Money(25000000));
    // Transfers through other banks in the fortnight on a few accounts, in ('115') and out again
    // ('203', '215') the same amount, so that the balances stay as they are.
    for (size_t i = 7; i < b.savings.size(); i += 150) {
      const Savings& s = b.savings[i];
      if (s.open_day > b.end_day - 14) continue;
      const int64_t amount = Round1000(1000000 + static_cast<int64_t>(i % 17) * 250000);
      for (const auto& [day, code, my, part] : {std::tuple{b.end_day - 10, "115", 100, amount},
                                               std::tuple{b.end_day - 6, "203", 200, amount / 2},
                                               std::tuple{b.end_day - 3, "215", 200, amount - amount / 2}})
        ins.Row().Set("tabtrans_id", ++id).Set("no_rekening", s.no).Set("tgl_trans", FormatDate(day))
            .Set("kode_trans", code).Set("my_kode_trans", my).Set("pokok", Money(part));
    }
  });
  const bool gen2 = c.shape.generation == 2;
  const size_t paid_at_end = InterestPaidAtEnd(b);
  Fill(c, conn, "deptrans", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (size_t i = 0; i < b.deposits.size(); ++i) {
      const Deposit& d = b.deposits[i];
      auto row = [&](int day, const char* code, int my, int64_t pokok, int64_t bunga) -> BulkInsert& {
        return ins.Row().Set("deptrans_id", ++id).Set("no_rekening", d.no).Set("tgl_trans", FormatDate(day))
            .Set("kode_trans", code).Set("my_kode_trans", my).Set("pokok_trans", Money(pokok))
            .Set("bunga_trans", Money(bunga));
      };
      // The month's interest accrues at its end (110) and is released when it is paid out, at
      // the next month end (210); generation 2 books the accrued part apart as well.
      auto accrual = [&](int day, const char* code, int my, int64_t bunga) {
        BulkInsert& r = row(day, code, my, 0, bunga);
        if (gen2) r.Set("BUNGA_TRANS_BMHD", Money(bunga));
      };
      if (d.open_day > window) row(d.open_day, "100", 100, d.nominal, 0);
      const int64_t interest = d.nominal * d.rate_bp / 120000;
      int accrued = -1;  // the last month end that accrued
      for (int day : b.month_ends) {
        if (day <= window || day < d.open_day || (d.close_day >= 0 && day >= d.close_day)) continue;
        row(day, "300", 300, 0, interest);
        if (accrued >= 0) accrual(day, "210", 210, interest);
        accrual(day, "110", 110, interest);
        accrued = day;
      }
      // One deposit has its last month's interest paid out on the month end itself.
      if (i == paid_at_end && accrued == b.end_day) accrual(b.end_day, "210", 210, interest);
      if (d.close_day > window) {
        if (accrued >= 0) accrual(d.close_day, "210", 210, interest);
        row(d.close_day, "200", 200, d.nominal, 0);
      }
    }
    // Transfers through other banks in the fortnight on a few deposits, in ('115') and out
    // ('215') the same amount.
    for (size_t i = 5; i < b.deposits.size(); i += 40) {
      const Deposit& d = b.deposits[i];
      if (d.open_day > b.end_day - 14 || (d.close_day >= 0 && d.close_day <= b.end_day)) continue;
      const int64_t amount = Round1000(d.nominal / 5);
      for (const auto& [day, code, my] : {std::tuple{b.end_day - 9, "115", 100}, std::tuple{b.end_day - 2, "215", 200}})
        ins.Row().Set("deptrans_id", ++id).Set("no_rekening", d.no).Set("tgl_trans", FormatDate(day))
            .Set("kode_trans", code).Set("my_kode_trans", my).Set("pokok_trans", Money(amount)).Set("bunga_trans", "0");
    }
  });
  Fill(c, conn, "dep_accru_fee", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.deposits.size(); i += 6) {
      const Deposit& d = b.deposits[i];
      const int64_t fee = d.nominal / 1000;
      ins.Row().Set("no_rekening", d.no).Set("tgl_trans", FormatDate(d.open_day)).Set("my_kode_trans", 100)
          .Set("fee_dep", Money(fee)).Set("cashback", Money(i % 12 == 0 ? fee / 4 : 0));
      const int later = MonthEnd(d.open_day);
      if (later <= b.end_day)
        ins.Row().Set("no_rekening", d.no).Set("tgl_trans", FormatDate(later)).Set("my_kode_trans", 200)
            .Set("fee_dep", Money(fee / 2)).Set("cashback", "0");
    }
  });
  const size_t only_after = OnlyRolledAfterEnd(b);
  Fill(c, conn, "dep_history_perpanjangan", [&](BulkInsert& ins) {
    for (size_t i = 0; i < b.deposits.size(); ++i) {
      const Deposit& d = b.deposits[i];
      // A few rollovers were agreed above the insured rate of their day.
      const std::string rate = i % 7 == 2 ? "7.0000" : std::to_string(d.rate_bp / 100) + "." + Pad(d.rate_bp % 100, 2);
      auto rolled = [&](int from, int to, int before) {
        ins.Row().Set("no_rekening", d.no).Set("tgl_registrasi_baru", FormatDate(from))
            .Set("tgl_jt_baru", FormatDate(to)).Set("tgl_registrasi_lama", FormatDate(before))
            .Set("tgl_jt_lama", FormatDate(from)).Set("tgl_perpanjangan", FormatDate(from))
            .Set("suku_bunga_lama", rate);
      };
      const int start = DepositTermStart(d, b.end_day);
      // One deposit's history keeps only the rollover after the month end.
      if (start != d.open_day && i != only_after) rolled(start, AddMonths(start, d.tenor), AddMonths(start, -d.tenor));
      if (const int renewed = RenewedAfterEnd(b, d); renewed >= 0) rolled(renewed, AddMonths(renewed, d.tenor), start);
    }
  });
}

// Funds of other banks and borrowings.
struct Abp {
  const char* nama;
  const char* sandi_bank;
  const char* sandi_bpr;
  const char* jenis;  // "20"/"30" funds of other banks, "50"/"55"/"59" borrowings
};
const Abp kAbp[] = {
    {"PT BANK MANDALA NUSANTARA", "009", nullptr, "20"},
    {"PT BPR MITRA", nullptr, "600456789", "30"},
    {"PT BANK PEMBANGUNAN DAERAH", "112", nullptr, "50"},
    {"PT BPR SEJAHTERA ABADI", nullptr, "600321", "55"},
    {"KOPERASI DANA MANDIRI", nullptr, nullptr, "59"},
};

int AbpStart(const Bank& b, int i) { return std::min(b.end_day - 60, b.start_day + 15 + i * 29); }
int64_t AbpAmount(const Rng& root, int i) { return root.Fork("abp", static_cast<uint64_t>(i)).Range(20, 200) * 1000000; }

// A borrowing's principal on `day`: received at its start, repaid by a thirty-sixth at every
// month end of the history after it (as its transactions book it).
int64_t AbpBalance(const Bank& b, const Rng& root, int i, int day) {
  if (day < AbpStart(b, i)) return 0;
  const int64_t amount = AbpAmount(root, i);
  int64_t v = amount;
  for (int m : b.month_ends)
    if (m > AbpStart(b, i) && m <= day) v -= amount / 36;
  return std::max<int64_t>(0, v);
}

// Placements with other banks, funds of other banks and borrowings, with their transactions.
void LoadInterbank(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  Fill(c, conn, "abatrans", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (int i = 0; i < static_cast<int>(std::size(kAbaBanks)); ++i) {
      const AbaBank& a = kAbaBanks[i];
      const char* col = a.jenis[0] == '1' ? "giro_pokok" : a.jenis[0] == '2' ? "tab_pokok" : "dep_pokok";
      const int64_t amount = AbaAmount(root, i);
      auto row = [&](int day, const char* code, int my, int64_t pokok, int64_t bunga) {
        ins.Row().Set("abatrans_id", ++id).Set("no_rekening", "ABA" + Pad(i + 1, 4)).Set("tgl_trans", FormatDate(day))
            .Set("kode_trans", code).Set("my_kode_trans", my).Set("giro_pokok", "0").Set("tab_pokok", "0")
            .Set("dep_pokok", "0").Set("kre_pokok", "0").Set(col, Money(pokok)).Set("bunga_pad", Money(bunga)).SetNull("trans_id_source");
      };
      row(AbaStart(b, i), "100", 100, amount, 0);
      if (i == 0) row(AddMonths(AbaStart(b, i), 2), "200", 200, amount / 4, 0);
      // Monthly interest, booked outside the placement's own codes.
      for (int day : b.month_ends)
        if (day > AbaStart(b, i)) row(day, "300", 300, amount * 3 / 1200, amount * 3 / 1200);
    }
  });
  auto start_of = [&](int i) { return AbpStart(b, i); };
  auto amount_of = [&](int i) { return AbpAmount(root, i); };
  Fill(c, conn, "abp", [&](BulkInsert& ins) {
    for (int i = 0; i < static_cast<int>(std::size(kAbp)); ++i) {
      const Abp& a = kAbp[i];
      const bool loan = a.jenis[0] == '5';
      ins.Row()
          .Set("no_rekening", "ABP" + Pad(i + 1, 4))
          .Set("nama_bank", a.nama)
          .Set("kode_kantor", b.offices[static_cast<size_t>(i) % b.offices.size()])
          .Set("jenis_bank", a.sandi_bpr ? "2" : "1")
          // the funds' module keeps an empty code, never NULL, beside the one it has
          .Set("sandi_bank", a.sandi_bank ? a.sandi_bank : "")
          .Set("sandi_bpr", a.sandi_bpr ? a.sandi_bpr : "")
          .Set("lokasi_bank", "0191")
          .Set("jenis", a.jenis)
          .Set("keterkaitan", i == 1 ? "1" : "2")
          .Set("gol_kreditur", loan ? (a.sandi_bank ? "600" : "700") : "")
          .Set("tgl_mulai", FormatDate(start_of(i)))
          .Set("tgl_jt", FormatDate(AddMonths(start_of(i), loan ? 36 : 12)))
          .Set("suku_bunga", loan ? "9.50" : "4.25")
          .Set("suku_bunga_cara", loan ? "30" : "")
          .Set("jenis_agunan", loan && i != 4 ? "201" : "")
          .Set("nilai_dijaminkan", Money(loan && i != 4 ? amount_of(i) * 3 / 2 : 0))
          .Set("jml_pinjaman", Money(amount_of(i)))
          .Set("kode_integrasi", "")
          .Set("jkw", loan ? 36 : 12)
          .Set("no_alternatif", "88" + Pad(4100 + i * 37, 8));
    }
  });
  Fill(c, conn, "abptrans", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (int i = 0; i < static_cast<int>(std::size(kAbp)); ++i) {
      const Abp& a = kAbp[i];
      const char* col = a.jenis[0] == '5' ? "kre_pokok" : a.jenis[0] == '2' ? "tab_pokok" : "dep_pokok";
      auto row = [&](int day, int my, int64_t pokok, const char* kode) {
        ins.Row().Set("abptrans_id", ++id).Set("no_rekening", "ABP" + Pad(i + 1, 4)).Set("tgl_trans", FormatDate(day))
            .Set("my_kode_trans", my).Set("kode_trans", kode).Set("giro_pokok", "0").Set("tab_pokok", "0")
            .Set("dep_pokok", "0").Set("kre_pokok", "0").Set(col, Money(pokok));
      };
      row(start_of(i), 100, amount_of(i), "100");
      // Borrowings are repaid by a thirty-sixth at every month end after they start.
      if (a.jenis[0] == '5')
        for (int day : b.month_ends)
          if (day > start_of(i)) row(day, 200, amount_of(i) / 36, "200");
    }
    // The funds of other banks move in the fortnight: placed ('100') and taken out through a
    // transfer ('203') again, the same amount.
    for (int i = 0; i < static_cast<int>(std::size(kAbp)); ++i) {
      const Abp& a = kAbp[i];
      if (a.jenis[0] == '5') continue;
      const char* col = a.jenis[0] == '2' ? "tab_pokok" : "dep_pokok";
      const int64_t amount = amount_of(i) / 4;
      for (const auto& [day, my, kode] : {std::tuple{b.end_day - 8 + i, 100, "100"}, std::tuple{b.end_day - 2, 200, "203"}})
        ins.Row().Set("abptrans_id", ++id).Set("no_rekening", "ABP" + Pad(i + 1, 4)).Set("tgl_trans", FormatDate(day))
            .Set("my_kode_trans", my).Set("kode_trans", kode).Set("giro_pokok", "0").Set("tab_pokok", "0")
            .Set("dep_pokok", "0").Set("kre_pokok", "0").Set(col, Money(amount));
    }
  });
  Fill(c, conn, "abp_amortisasi", [&](BulkInsert& ins) {
    for (int i = 0; i < static_cast<int>(std::size(kAbp)); ++i) {
      if (kAbp[i].jenis[0] != '5') continue;
      const std::string no = "ABP" + Pad(i + 1, 4);
      const int64_t cost = amount_of(i) / 100;
      ins.Row().Set("no_rekening", no).Set("tgl_trans", FormatDate(start_of(i))).Set("my_kode_trans", 100)
          .Set("biaya_trans", Money(cost)).Set("provisi", Money(cost / 2)).Set("administrasi", Money(cost / 4));
      for (int day : b.month_ends)
        if (day > start_of(i))
          ins.Row().Set("no_rekening", no).Set("tgl_trans", FormatDate(day)).Set("my_kode_trans", 200)
              .Set("biaya_trans", Money(cost / 36)).Set("provisi", "0").Set("administrasi", "0");
    }
  });
}

// The placements' month-end principal and loss allowance (a hundredth of it), dated or one
// snapshot per month end; and the interbank register of the accounts kept outside the modules.
// The register's rows stand on ledger accounts the journals move (and on one they never book,
// which comes out at 0); two funds rows share an account, whose first row speaks for it. Their
// stored balances are stale until the interbank form refreshes them from the ledger.
void LoadInterbankRegister(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  const int n = static_cast<int>(std::size(kAbaBanks));
  Fill(c, conn, "aba_history", [&](BulkInsert& ins) {
    for (int i = 0; i < n; ++i)
      for (int day : b.month_ends)
        if (const int64_t v = AbaBalance(b, root, i, day); v > 0)
          ins.Row().Set("no_rekening", "ABA" + Pad(i + 1, 4)).Set("tanggal", FormatDate(day))
              .Set("saldo_akhir", Money(v)).Set("nilai_ckpn", Money(v / 100));
  });
  for (int day : b.daily_days) {
    Fill(c, conn, "aba_" + Yymmdd(day), [&](BulkInsert& ins) {
      for (int i = 0; i < n; ++i)
        if (const int64_t v = AbaBalance(b, root, i, day); v > 0)
          ins.Row().Set("no_rekening", "ABA" + Pad(i + 1, 4)).Set("saldo_akhir", Money(v)).Set("nilai_ckpn", Money(v / 100));
    });
  }
  struct Entry {
    const char* kind;  // "ABA" placement, "ABP" funds of another bank
    const char* perk;
    const char* sandi_bank;
    const char* sandi_bpr;
    const char* jenis;
    const char* kualitas;
  };
  static const Entry kRegister[] = {
      {"ABA", kPerkAsetLainnya, "014", nullptr, "10", "1"},
      {"ABA", "10401", nullptr, "600789123", "30", "1"},
      {"ABP", kPerkKewajibanLainnya, "009", nullptr, "20", "1"},
      {"ABP", kPerkKewajibanLainnya, nullptr, "600456789", "30", "1"},
      {"ABP", kPerkKewajibanSegera, nullptr, "600321", "30", ""},
      {"ABP", "20401", "112", nullptr, "20", "1"},
  };
  Fill(c, conn, "lbi_antarbank", [&](BulkInsert& ins) {
    for (int i = 0; i < static_cast<int>(std::size(kRegister)); ++i) {
      const Entry& e = kRegister[i];
      const int start = std::min(b.end_day - 30, b.start_day + 10 + i * 23);
      ins.Row()
          .Set("id", i + 1)
          .Set("aba_or_abp", e.kind)
          .Set("kode_perk", e.perk)
          .Set("saldo_satuan", Money(1000000))
          .Set("no_rekening", std::string(e.kind) + "-NM" + Pad(i + 1, 3))
          .Set("kode_kantor", b.offices[static_cast<size_t>(i) % b.offices.size()])
          .Set("sandi_bank", Opt(e.sandi_bank))
          .Set("sandi_bpr", Opt(e.sandi_bpr))
          .Set("lokasi_bank", "0191")
          .Set("jenis", e.jenis)
          .Set("jenis_bank", e.sandi_bpr ? "2" : "1")
          .Set("keterkaitan", i == 3 ? "3" : "2")
          .Set("tgl_mulai", FormatDate(start))
          .Set("tgl_jt", e.jenis[0] == '3' ? std::optional<std::string>(FormatDate(AddMonths(start, 12))) : std::nullopt)
          .Set("kualitas", e.kualitas)
          .Set("suku_bunga", e.jenis[0] == '1' ? "0.50" : e.jenis[0] == '2' ? "2.75" : "6.00")
          .Set("no_rekening_bank", "77" + Pad(5200 + i * 41, 8))
          .Set("nama_bank", e.sandi_bpr ? "PT BPR REKANAN " + std::to_string(i + 1) : "PT BANK REKANAN " + std::to_string(i + 1))
          .Set("jkw", e.jenis[0] == '3' ? 12 : 0);
    }
  });
}

// Fixed assets per office with their acquisition (100), monthly depreciation (200) and a few
// disposals (300); the head office also holds land as property (acquisitions 400, depreciation
// 500), one plot bought in two parts.
void LoadAssets(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const Rng root(b.seed);
  struct Asset {
    int id;
    std::string kind, office;
    int status, bought, disposed;
    int64_t value;
    bool property;
  };
  std::vector<Asset> assets;
  static const char* const kKinds[] = {"K", "G", "X", "K", "K"};
  for (size_t o = 0; o < b.offices.size(); ++o) {
    for (int k = 0; k < 5; ++k) {
      const int id = static_cast<int>(o) * 10 + k + 1;
      Rng r = root.Fork("inventaris", static_cast<uint64_t>(id));
      Asset a{id, kKinds[k], b.offices[o], k == 4 ? 3 : k == 3 ? 2 : 1,
              b.start_day - static_cast<int>(r.Range(30, 700)), -1, r.Range(10, 400) * 1000000, false};
      if (k == 3 && o == 0) a.disposed = AddMonths(b.start_day, 4);
      assets.push_back(a);
    }
  }
  for (int p = 0; p < 2; ++p) {
    Rng r = root.Fork("inventaris", static_cast<uint64_t>(900 + p));
    assets.push_back({900 + p, "T", b.offices[0], 1, b.start_day - static_cast<int>(r.Range(30, 300)), -1,
                      r.Range(100, 900) * 1000000, true});
  }
  Fill(c, conn, "inventaris", [&](BulkInsert& ins) {
    for (const Asset& a : assets) {
      ins.Row().Set("inventaris_id", a.id).Set("nama_inventaris", (a.property ? "TANAH " : "ASET ") + std::to_string(a.id))
          .Set("kode_jenis", a.kind).Set("kode_kantor", a.office).Set("status", a.status)
          .Set("nilai_perolehan", Money(a.value))
          .Set("tanah_desa", a.property ? std::optional<std::string>(a.id == 900 ? "CATURTUNGGAL" : "") : std::nullopt)
          .Set("tanah_kecamatan", a.property ? std::optional<std::string>(a.id == 900 ? "DEPOK" : "") : std::nullopt)
          .Set("tanah_kabupaten", a.property ? std::optional<std::string>(a.id == 900 ? "SLEMAN" : "") : std::nullopt);
    }
  });
  Fill(c, conn, "invtrans", [&](BulkInsert& ins) {
    int64_t id = 0;
    auto row = [&](const Asset& a, int day, int my, int64_t pokok) {
      ins.Row().Set("invtrans_id", ++id).Set("inventaris_id", a.id).Set("tgl_trans", FormatDate(day))
          .Set("my_kode_trans", my).Set("pokok", Money(pokok));
    };
    for (const Asset& a : assets) {
      if (a.property) {
        if (a.id == 900) {
          row(a, a.bought, 400, a.value * 2 / 3);
          row(a, a.bought + 20, 400, a.value - a.value * 2 / 3);
        } else {
          row(a, a.bought, 400, a.value);
        }
        for (int day : b.month_ends) row(a, day, 500, a.value / 240);
        continue;
      }
      row(a, a.bought, 100, a.value);
      for (int day : b.month_ends) {
        if (a.disposed >= 0 && day > a.disposed) break;
        row(a, day, 200, a.value / 60);
      }
      if (a.disposed >= 0) row(a, a.disposed, 300, a.value);
    }
  });
}

// One loan-day row of the history or of a snapshot.
void LoanDayRow(BulkInsert& ins, const Loan& l, const LoanDay& s, bool restructured, bool long_loss = false) {
  const int64_t bunga = s.instalments_due * (l.plafond * l.rate_bp / 120000 / 100 * 100);
  ins.Row()
      .Set("no_rekening", l.no)
      .Set("baki_debet", Money(s.balance))
      .Set("saldo_bank", Money(s.balance))
      .Set("pokok_saldo_akhir", Money(s.balance))
      .Set("tunggakan_pokok", Money(s.arrears))
      .Set("tunggakan_bunga", Money(bunga))
      .Set("ft_pokok", s.instalments_due)
      .Set("ft_bunga", s.instalments_due)
      .Set("ft_jt", 0)
      .Set("kolektibilitas", KolLetter(s.kol))
      .Set("my_kolek_number", s.kol)
      .Set("hari_menunggak_pokok", s.dpd)
      .Set("hari_menunggak_bunga", s.dpd)
      .Set("jml_hari_pokok", s.dpd)
      .Set("jml_hari_bunga", s.dpd)
      .Set("tgl_mulai_macet", s.bad_since >= 0 ? std::optional<std::string>(FormatDate(long_loss ? kLongLossSince : s.bad_since)) : std::nullopt)
      .Set("plafond", Money(l.plafond))
      .Set("reschedulling", restructured ? 1 : 0)
      .Set("denda", "0")
      .Set("jml_debius", Money(s.writeoff_amount))
      .Set("angs_debius", Money(s.writeoff_amount - s.saldo_debius))
      .Set("saldo_debius", Money(s.saldo_debius))
      .Set("saldo_debius_bunga", "0")
      .Set("tgl_debius", s.writeoff_day >= 0 ? std::optional<std::string>(FormatDate(s.writeoff_day)) : std::nullopt)
      .Set("nilai_ckpn", Money(LoanAllowance(s)))
      .Set("saldo_pyad", Money(s.kol <= 2 ? bunga : 0));
}

// Daily history of the loans [from, to), on its own connection.
void LoadLoanHistory(Ctx& c, db::Conn& conn, size_t from, size_t to) {
  const Bank& b = c.bank;
  const int long_loss_loan = LongLossLoan(b);
  Fill(c, conn, "kredit_history", [&](BulkInsert& ins) {
    for (size_t i = from; i < to; ++i) {
      const Loan& l = b.loans[i];
      const bool restructured = HasEvent(l, EventKind::kRestructure);
      const bool long_loss = static_cast<int>(i) == long_loss_loan;
      LoanWalker w(l);
      for (int d = std::max(b.start_day, l.start); d <= b.end_day; ++d) {
        const LoanDay& s = w.At(d);
        if (!s.exists) break;
        LoanDayRow(ins, l, s, restructured, long_loss);
        ins.Set("tanggal", FormatDate(d)).Set("jenis_agunan", std::to_string(1 + i % 8));
      }
    }
  });
}

// A part of the month's accrued interest collected the same day (code 300) on a few loans: the
// accrual table then holds two rows of the account and day, told apart by their code.
void AccruedInterestPaid(BulkInsert& ins, const Bank& b, const Loan& l, int day) {
  Rng r = Rng(b.seed).Fork("pyad-bayar", static_cast<uint64_t>(&l - b.loans.data()));
  if (!r.Chance(50)) return;
  const int64_t pyad = l.plafond * l.rate_bp / 120000 / 100 * 100;
  ins.Row()
      .Set("no_rekening", l.no)
      .Set("tanggal", FormatDate(day))
      .Set("saldo_pyad", "0")
      .Set("tgl_trans", FormatDate(day))
      .Set("my_kode_trans", 300)
      .Set("bunga", Money(Round1000(pyad / 2)));
}

// The dated loan snapshots of one slice of the snapshot days: each loan is walked once over them.
void LoadLoanSnapshots(Ctx& c, db::Conn& conn, size_t slice, size_t slices) {
  const Bank& b = c.bank;
  const int long_loss_loan = LongLossLoan(b);
  const auto [first, last] = SliceOf(b.daily_days.size(), slice, slices);
  if (first == last || c.layout.Find("kredit_" + Yymmdd(b.daily_days[first])) == nullptr) return;
  std::vector<std::vector<std::pair<size_t, LoanDay>>> on(last - first);
  for (size_t i = 0; i < b.loans.size(); ++i) {
    const Loan& l = b.loans[i];
    LoanWalker w(l);
    for (size_t k = first; k < last; ++k) {
      if (l.start > b.daily_days[k]) continue;
      const LoanDay& s = w.At(b.daily_days[k]);
      if (s.exists) on[k - first].emplace_back(i, s);
    }
  }
  for (size_t k = first; k < last; ++k) {
    Fill(c, conn, "kredit_" + Yymmdd(b.daily_days[k]), [&](BulkInsert& ins) {
      for (const auto& [i, s] : on[k - first]) {
        LoanDayRow(ins, b.loans[i], s, HasEvent(b.loans[i], EventKind::kRestructure), static_cast<int>(i) == long_loss_loan);
        TksLoanColumns(ins, b, i, s);
      }
    });
    Fill(c, conn, "debius_" + Yymmdd(b.daily_days[k]), [&](BulkInsert& ins) {
      for (const auto& [i, s] : on[k - first])
        if (s.saldo_debius > 0) ins.Row().Set("no_rekening", b.loans[i].no).Set("saldo_debius", Money(s.saldo_debius));
    });
    on[k - first].clear();
  }
}

void LoadLoanAccrualsAtEnd(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  Fill(c, conn, "ph_kredit_pyad", [&](BulkInsert& ins) {
    for (const Loan& l : b.loans) {
      if (l.start > b.end_day) continue;
      LoanWalker w(l);
      const LoanDay& s = w.At(b.end_day);
      if (s.exists && s.balance > 0) {
        // One accrual (code 400) per loan at the month end, the same amount as its balance.
        const std::string pyad = Money(l.plafond * l.rate_bp / 120000 / 100 * 100);
        ins.Row()
            .Set("no_rekening", l.no)
            .Set("tanggal", FormatDate(b.end_day))
            .Set("saldo_pyad", pyad)
            .Set("tgl_trans", FormatDate(b.end_day))
            .Set("my_kode_trans", 400)
            .Set("bunga", pyad);
        AccruedInterestPaid(ins, b, l, b.end_day);
      }
    }
  });
}

// The registers beside the customers' accounts, as the ledger books them against cash: the
// placements by kind (not the account at the bank itself, which places nothing), the
// borrowings (from commercial banks or from others) and the foreclosed collateral, each at the
// office that keeps it and at the balance its own transactions give.
std::vector<RegisterBalance> Registers(const Bank& b) {
  const Rng root(b.seed);
  const int n = static_cast<int>(b.offices.size());
  std::vector<RegisterBalance> out;
  for (int i = 0; i < static_cast<int>(std::size(kAbaBanks)); ++i) {
    const AbaBank& a = kAbaBanks[i];
    if (a.sandi_bank != nullptr && std::string_view(a.sandi_bank) == kSandiBankSendiri) continue;
    const char* perk = a.jenis[0] == '1'   ? kPerkGiroBankLain
                       : a.jenis[0] == '2' ? kPerkTabunganBankLain
                                           : kPerkDepositoBankLain;
    out.push_back({i % n, perk, kPerkKas, [&b, root, i](int day) { return AbaBalance(b, root, i, day); }});
  }
  for (int i = 0; i < static_cast<int>(std::size(kAbp)); ++i) {
    const Abp& a = kAbp[i];
    if (a.jenis[0] != '5') continue;
    out.push_back({i % n, a.sandi_bank != nullptr ? kPerkPinjamanBankUmum : kPerkPinjamanLainnya, kPerkKas,
                   [&b, root, i](int day) { return -AbpBalance(b, root, i, day); }});
  }
  std::vector<Takeover> foreclosed = Takeovers(b);
  const AydaCases ayda = FortnightAyda(b);
  if (ayda.old) foreclosed.push_back(*ayda.old);
  for (const Takeover& t : foreclosed) {
    std::vector<WriteDown> downs;
    for (const WriteDown& w : ayda.write_downs)
      if (w.loan == t.loan) downs.push_back(w);
    out.push_back({b.loans[t.loan].office, kPerkAyda, kPerkKas, [t, downs](int day) {
                     if (day < t.day) return int64_t{0};
                     int64_t v = t.pokok;
                     for (const auto& [d, amount] : t.repayments)
                       if (d <= day) v -= amount;
                     for (const WriteDown& w : downs)
                       if (w.day <= day) v -= w.amount;
                     return std::max<int64_t>(0, v);
                   }});
  }
  return out;
}

// Journals, and the ledger balances they give per office, account and day.
void LoadLedger(Ctx& c, db::Conn& conn) {
  const Bank& b = c.bank;
  const std::vector<Journal> journals = BuildJournals(b, Registers(b));
  Fill(c, conn, "transaksi_master", [&](BulkInsert& ins) {
    for (size_t i = 0; i < journals.size(); ++i) {
      const Journal& j = journals[i];
      ins.Row()
          .Set("trans_id", static_cast<int64_t>(i + 1))
          .Set("kode_kantor", j.office < 0 ? std::nullopt : std::optional<std::string>(b.offices[j.office]))
          .Set("kode_jurnal", j.kode_jurnal)
          .Set("tgl_trans", FormatDate(j.day))
          .Set("keterangan", j.keterangan)
          .Set("modul_id_source", JournalModule(j));
    }
  });
  Fill(c, conn, "transaksi_detail", [&](BulkInsert& ins) {
    int64_t id = 0;
    for (size_t i = 0; i < journals.size(); ++i) {
      for (const JournalLine& line : journals[i].lines) {
        ins.Row()
            .Set("detail_id", ++id)
            .Set("master_id", static_cast<int64_t>(i + 1))
            .Set("kode_kantor_detail", journals[i].office < 0 ? std::nullopt
                                                               : std::optional<std::string>(b.offices[journals[i].office]))
            .Set("kode_perk", line.kode_perk)
            .Set("debet", Money(line.debet))
            .Set("kredit", Money(line.kredit));
      }
    }
  });

  // Running balances: debit-normal accounts as debet - kredit, the others as kredit - debet.
  std::map<std::string, bool> debit_normal;
  for (const auto& row : ChartOfAccounts(BuiltinSchema())) {
    if (row.table == "perkiraan" && row.values[0] && row.values[5]) debit_normal[*row.values[0]] = *row.values[5] == "D";
  }
  const size_t n = b.offices.size();
  std::vector<std::map<std::string, int64_t>> balance(n);
  // The debits and credits booked on the day being written, per office and account.
  std::vector<std::map<std::string, std::pair<int64_t, int64_t>>> moved(n);
  size_t next = 0;
  auto advance = [&](int day, bool count) {
    for (; next < journals.size() && journals[next].day <= day; ++next) {
      if (journals[next].office < 0) continue;  // nets to nothing and has no office to book on
      const size_t o = static_cast<size_t>(journals[next].office);
      for (const JournalLine& line : journals[next].lines) {
        const int64_t delta = debit_normal[line.kode_perk] ? line.debet - line.kredit : line.kredit - line.debet;
        balance[o][line.kode_perk] += delta;
        if (!count) continue;
        auto& m = moved[o][line.kode_perk];
        m.first += line.debet;
        m.second += line.kredit;
      }
    }
  };
  // One day's row of an account: the opening is the closing less the day's own movement, so it
  // equals the day before's closing.
  auto row = [&](BulkInsert& ins, size_t o, const std::string& perk, int64_t closing) {
    const auto it = moved[o].find(perk);
    const int64_t debet = it == moved[o].end() ? 0 : it->second.first;
    const int64_t kredit = it == moved[o].end() ? 0 : it->second.second;
    const int64_t opening = closing - (debit_normal[perk] ? debet - kredit : kredit - debet);
    ins.Row().Set("kode_kantor", b.offices[o]).Set("kode_perk", perk).Set("saldo_awal", Money(opening))
        .Set("debet", Money(debet)).Set("kredit", Money(kredit)).Set("saldo_akhir", Money(closing));
  };
  auto day_of = [&](int d) {
    advance(d - 1, false);
    for (auto& m : moved) m.clear();
    advance(d, true);
  };
  Fill(c, conn, "acc_history", [&](BulkInsert& ins) {
    for (int d = b.start_day; d <= b.end_day; ++d) {
      day_of(d);
      for (size_t o = 0; o < n; ++o) {
        for (const auto& [perk, v] : balance[o]) {
          row(ins, o, perk, v);
          ins.Set("tanggal", FormatDate(d));
        }
      }
    }
  });
  next = 0;
  for (auto& m : balance) m.clear();
  for (int day : b.daily_days) {
    day_of(day);
    Fill(c, conn, "acc_" + Yymmdd(day), [&](BulkInsert& ins) {
      for (size_t o = 0; o < n; ++o) {
        for (const auto& [perk, v] : balance[o]) row(ins, o, perk, v);
      }
    });
  }
}

void LoadSystem(Ctx& c, db::Conn& conn) {
  const bool gen2 = c.shape.generation == 2;
  const bool shared_install = c.shape.tokens.count("bank_ganda") > 0;
  const bool journal = !gen2 && c.shape.tokens.count("jurnal") > 0;
  const char* method = gen2 ? "" : journal ? "" : c.shape.tokens.count("re_gabung") > 0 ? "RE Gabung" : "RE Folder";
  Fill(c, conn, "sys_daftar_user", [&](BulkInsert& ins) {
    static const char* const kNames[] = {"Administrator", "Super EDP", "Teller Pusat", "CS Cabang", "Manajer Cabang"};
    static const char* const kUnits[] = {"001", "001", "001", "002", "002"};
    for (size_t i = 0; i < c.users.size(); ++i) {
      std::string upper = c.users[i].second;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
      std::string digest = Sha1Hex(upper);
      // The core writes the digest in either letter case.
      if (i % 2 == 1) std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char ch) { return std::toupper(ch); });
      ins.Row()
          .Set("user_id", static_cast<int>(i + 1))
          .Set("user_name", c.users[i].first)
          .Set("nama_lengkap", kNames[i % 5])
          .Set("unit_kerja", kUnits[i % 5])
          .Set("user_web_password", digest)
          // the tellers' cash accounts, under cash (101); the others keep none
          .Set("kode_perk_kas", i % 5 == 2 ? std::optional<std::string>(kPerkKas)
                                : i % 5 == 3 ? std::optional<std::string>("10102")
                                : i % 5 == 0 ? std::nullopt : std::optional<std::string>(""));
    }
  });
  const std::vector<std::pair<const char*, const char*>> settings = {
      // An installation serving several banks keeps each bank's values in its own column.
      {"SYS_INDEX_MY_ID", shared_install ? "2" : ""},
      {"APP_NAMA_LEMBAGA", "PT BPR DEMO SEJAHTERA"},
      {"LBI_SANDI_BANK", "600123"},
      {"LBI_VARIAN_QXB", gen2 ? "QXB Gen 2" : journal ? "QXB 07" : "QXB Umum"},
      {"SYS_KODE_VARIAN_QXB", gen2 ? "gen2" : "umum"},
      {"OBX_VARIAN_QXB", gen2 ? "QXB Gen 2" : "QXB Umum"},
      {"LBI_METODE_PERHITUNGAN", method},
      {"LBI_VERSI_AGUNAN", "2"},
      {"APP_SLIK_SETTING_KREDIT_CHANELLING_DILAPORKAN", "TIDAK"},
      {"SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TANGGAL", "2020-01-01"},
      {"SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TAHUN", "2020"},
      {"KRE_SETTING_TGL_BERLAKU_POJK_34_11", "2022-12-01"},
      {"KRE_SETTING_SLIK_RELAKSASI_MASUK_RESTRUK", "YA"},
      {"KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK", "YA"},
      {"KRE_SETTING_SLIK_DENGAN_PERPANJANGAN_RK_30", "TIDAK"},
      {"SLIK_INSERT_M01", "YA"},
      {"SYS_SLIK_F06_INSERT_KE_F01", "TIDAK"},
      {"SYS_SETTING_PERHITUNGGAN_SLIK_DENGAN_HAPUS_TAGIH", "YA"},
      {"SYS_SETTING_PERHITUNGGAN_SLIK_DARI_HISTORY", gen2 ? "YA" : "TIDAK"},
      {"SYS_SETTING_PERHITUNGAN_SLIK_DARI_HISTORY", gen2 ? "YA" : "TIDAK"},
      {"KRE_SETTING_HITUNG_SALDO_DEBIUS_BUNGA", "TIDAK"},
      {"CSS_KODE_IDENTITAS_PENJAMIN_DEFAULT", "1"},
      {"SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA", "TIDAK"},
      {"SLIK_NILAI_AGUNAN_INDEPENDEN_SAMA_DENGAN_NILAI_AGUNAN_BANK", "TIDAK"},
      {"CSS_SETTING_KODE_KAB_DEFAULT", "0591"},
      {"SLK_SETTING_INISIALISASI_UPDATE_DATA", "YA"},
      {"KRE_SETTING_AGUNAN_CEK_TRANSAKSI", "YA"},
      {"KRE_SETTING_SLIK_PARIPASU_MASUK_SEMUA", "TIDAK"},
      {"SLK_SETTING_PALFOND", "BAKI_DEBET"},
      {"SLIK_F01_KODE_SIFAT_MENGIKUTI_HISTORY_KREDIT_RESTRUK", "YA"},
      {"ACC_KODE_PERK_AKA", "10501"},
      {"ACC_KODE_PERK_AKP", "20701"},
      {"ACC_KODE_PERK_BIAYA_BUNGA_AK", "50209"},
      {"ACC_KODE_PERK_PEND_BUNGA_AK", "40205"},
      {"SCV_SETTING_TINGKAT_BUNGA_LPS", "4.25"},
      {"APP_SETTING_DAFTAR_ASET_LAINNYA_RINCI", "YA"},
      {"APP_SETTING_LIABILITAS_LAINNYA_RINCI", "TIDAK"},
      {"LBI_SETTING_VERSI_NILAI_RATIO_TKS", "2024"},
      // The soundness-rating upload files: a synthetic official's identity number and the
      // training city; the twin-bank install leaves both unset.
      {"TKS_NIK_PEJABAT_2000", shared_install ? "" : "3201019912310001"},
      {"TKS_KOTA_PELATIHAN_2002", shared_install ? "" : "Kota Demo"},
  };
  Fill(c, conn, "sys_mysysid", [&](BulkInsert& ins) {
    for (const auto& [key, value] : settings) {
      ins.Row().Set("KEYNAME", key).Set("KEYVALUE", value).Set("KETERANGAN", std::nullopt);
      if (!shared_install || std::string_view(key) == "SYS_INDEX_MY_ID") continue;
      // This bank (column 2) repeats the shared value, leaves its bank code blank (so the shared
      // one holds) and has no own name; the sister bank (column 1) differs where it matters.
      const std::string_view k(key);
      ins.Set("KEYVALUE2", k == "LBI_SANDI_BANK" ? std::optional<std::string>("  ")
                           : k == "APP_NAMA_LEMBAGA" ? std::nullopt
                                                     : std::optional<std::string>(value));
      ins.Set("KEYVALUE1", k == "LBI_SANDI_BANK"     ? std::string("600456")
                           : k == "APP_NAMA_LEMBAGA" ? std::string("PT BPR DEMO MANDIRI")
                                                     : std::string(value));
    }
  });
}

// ---- passwords ----------------------------------------------------------------------------

const char* const kUserNames[] = {"ADMIN", "SUPEREDP", "TELLER01", "CS02", "MANAGER02"};

std::string RandomPassword() {
  static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  std::random_device dev;  // secret, so not from the seed
  std::string out;
  for (int i = 0; i < 12; ++i) out += kAlphabet[dev() % (sizeof kAlphabet - 1)];
  return out;
}

// The users with their passwords; new ones are written to the file (owner-only) and printed.
std::vector<std::pair<std::string, std::string>> Passwords(std::ostream& out) {
  std::map<std::string, std::string> known;
  if (std::ifstream in{kPasswordsFile}) {
    std::string name, pw;
    while (in >> name >> pw) known[name] = pw;
  }
  std::vector<std::pair<std::string, std::string>> users;
  bool fresh = false;
  for (const char* name : kUserNames) {
    auto it = known.find(name);
    if (it == known.end()) {
      users.emplace_back(name, RandomPassword());
      fresh = true;
    } else {
      users.emplace_back(name, it->second);
    }
  }
  if (!fresh) {
    out << "🔑 Kata sandi pengguna demo tetap seperti di " << kPasswordsFile << std::endl;
    return users;
  }
  std::error_code ec;
  const fs::path file(kPasswordsFile);
  if (!fs::exists(file.parent_path())) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw Error("gagal membuat folder " + file.parent_path().string() + ": " + ec.message());
    fs::permissions(file.parent_path(), fs::perms::owner_all, ec);
  }
  {
    std::ofstream f(file, std::ios::trunc);
    if (!f) throw Error(std::string("gagal menulis ") + kPasswordsFile);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (ec) throw Error(std::string("gagal membatasi izin ") + kPasswordsFile + ": " + ec.message());
    for (const auto& [name, pw] : users) f << name << " " << pw << "\n";
    if (!f.flush()) throw Error(std::string("gagal menulis ") + kPasswordsFile);
  }
  out << "🔑 Pengguna demo (kata sandi hanya ditampilkan sekali, tersimpan di " << kPasswordsFile << "):" << std::endl;
  for (const auto& [name, pw] : users) out << "     " << name << " / " << pw << std::endl;
  return users;
}

// ---- orchestration ------------------------------------------------------------------------

// Runs the jobs on `threads` connections of the pool; the first failure is thrown after all
// jobs have stopped.
void RunJobs(db::Pool& pool, std::vector<std::function<void(db::Conn&)>> jobs, int threads) {
  std::mutex mu;
  size_t next = 0;
  std::exception_ptr failure;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      try {
        db::Conn conn = pool.Acquire();
        while (true) {
          std::function<void(db::Conn&)> job;
          {
            std::lock_guard<std::mutex> lock(mu);
            if (failure || next >= jobs.size()) return;
            job = jobs[next++];
          }
          job(conn);
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(mu);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  for (auto& w : workers) w.join();
  if (failure) std::rethrow_exception(failure);
}

bool BankExists(db::Pool& pool, const std::string& main_db) {
  auto rs = pool.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = 'kredit'",
                       {db::Value(main_db)});
  return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
}

// The bank's own ratio reference tables: the capital accounts by their ratio codes (paid-up
// capital 104, general reserve 109; the share premium 106 and the special reserve 110 left to
// the defaults) and the cash accounts (100): the vaults and the other-asset account 11910 the
// bank counts as cash, so that a reader that takes them shows in the cash figure.
void LoadRatioReferences(db::Conn& conn, const std::string& ref_db) {
  conn.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(ref_db) +
            " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
  for (const char* table : {"tks_modal_ref", "tks_alat_likuid_ref"}) {
    conn.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(ref_db, table));
    conn.Exec("CREATE TABLE " + db::QuoteIdent(ref_db, table) +
              " (`kode` INT PRIMARY KEY, `uraian` VARCHAR(100), `kode_perk` VARCHAR(255))");
  }
  conn.Exec("INSERT INTO " + db::QuoteIdent(ref_db, "tks_modal_ref") +
            " VALUES (104, 'Modal disetor', '301;-30103;-30105'), (109, 'Cadangan umum', '30301'), "
            "(110, 'Cadangan tujuan', '')");
  conn.Exec("INSERT INTO " + db::QuoteIdent(ref_db, "tks_alat_likuid_ref") +
            " VALUES (100, 'Kas', '101;11910')");
}

}  // namespace

BuildResult BuildDemoBank(const Options& opts, const Target& target, std::ostream& out) {
  try {
    const auto t0 = std::chrono::steady_clock::now();
    BuildResult result;
    db::PoolOptions popts;
    popts.max_idle = 16;
    auto pool = db::Pool::Create(target.server, popts);
    if (!opts.rebuild && BankExists(*pool, target.main_db)) {
      out << "ℹ️ Bank demo sudah ada di database " << target.main_db
          << ": dilewati (pakai --rebuild untuk membuat ulang)" << std::endl;
      result.skipped = true;
      if (opts.patch) result.reports = PrepareReports(target, opts.seed, out);
      return result;
    }
    const Shape shape = MakeShape(BuiltinSchema(), opts.generation, opts.variants);
    const ScaleSize size = SizeFor(opts.scale, opts.months);
    out << "🏦 Membuat bank demo (generasi " << opts.generation << ", seed " << opts.seed << ", "
        << size.offices << " kantor, " << size.customers << " nasabah, " << size.loans << " kredit, "
        << size.savings << " tabungan, " << size.months << " bulan riwayat)" << std::endl;
    const Bank bank = GenerateBank(size, opts.seed);
    const Layout layout(target, shape, bank);
    auto users = Passwords(out);

    const std::string ref_db = target.main_db + "_tks";
    if (opts.rebuild) {
      for (const auto* name : {&target.main_db, &target.sys_db, &target.snapshot_db, &ref_db}) {
        pool->Exec("DROP DATABASE IF EXISTS " + db::QuoteDatabase(*name));
      }
    }
    std::vector<const std::string*> dbs = {&target.main_db, &target.sys_db};
    const bool snapshots = std::any_of(layout.names().begin(), layout.names().end(), [&](const auto& n) {
      return n.second->place == Place::kSnapshot;
    });
    if (snapshots) dbs.push_back(&target.snapshot_db);
    for (const auto* name : dbs) {
      pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(*name) +
                 " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    }
    out << "📐 Membuat " << layout.names().size() << " tabel" << std::endl;
    {
      std::vector<std::function<void(db::Conn&)>> jobs;
      for (const auto& [name, def] : layout.names()) {
        jobs.push_back([&, name = name, def = def](db::Conn& conn) {
          const std::string& db = layout.DbOf(*def);
          conn.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(db, name));
          conn.Exec(CreateTableSql(*def, db, name));
        });
      }
      RunJobs(*pool, std::move(jobs), 8);
    }

    Counts counts;
    std::mutex out_mu;
    Ctx ctx{layout, bank, shape, counts, out, out_mu, users};
    std::vector<std::pair<std::string, std::function<void(db::Conn&)>>> steps = {
        {"kode referensi", [&](db::Conn& c) { LoadCodes(ctx, c); }},
        {"kantor", [&](db::Conn& c) { LoadOffices(ctx, c); }},
        {"templat LAPBUL", [&](db::Conn& c) { LoadLapbulTemplates(ctx, c); }},
        {"nasabah", [&](db::Conn& c) { LoadCustomers(ctx, c); }},
        {"kredit dan transaksi kredit", [&](db::Conn& c) { LoadLoans(ctx, c); }},
        {"agunan", [&](db::Conn& c) { LoadCollateral(ctx, c); }},
        {"akrual kredit", [&](db::Conn& c) { LoadLoanAccruals(ctx, c); }},
        {"tabungan dan deposito", [&](db::Conn& c) { LoadSavings(ctx, c); }},
        {"transaksi tabungan dan deposito", [&](db::Conn& c) { LoadDepositDetails(ctx, c); }},
        {"antarbank dan pinjaman diterima", [&](db::Conn& c) { LoadInterbank(ctx, c); }},
        {"inventaris", [&](db::Conn& c) { LoadAssets(ctx, c); }},
        {"register antarbank", [&](db::Conn& c) { LoadInterbankRegister(ctx, c); }},
        {"akrual kredit akhir bulan", [&](db::Conn& c) { LoadLoanAccrualsAtEnd(ctx, c); }},
        {"jurnal dan saldo buku besar", [&](db::Conn& c) { LoadLedger(ctx, c); }},
        {"pengguna dan setting", [&](db::Conn& c) { LoadSystem(ctx, c); }},
    };
    if (shape.generation == 2) {
      // The daily loan history is by far the largest table: it loads in slices side by side.
      const size_t slices = std::min<size_t>(8, std::max<size_t>(1, bank.loans.size() / 500));
      for (size_t s = 0; s < slices; ++s) {
        const size_t from = bank.loans.size() * s / slices, to = bank.loans.size() * (s + 1) / slices;
        steps.insert(steps.begin() + static_cast<long>(s), {"riwayat harian kredit " + std::to_string(s + 1) + "/" + std::to_string(slices),
                      [&, from, to](db::Conn& c) { LoadLoanHistory(ctx, c, from, to); }});
      }
    }
    // Savings and deposit balances (and generation 1's dated snapshots) load in slices too.
    const size_t slices = std::min<size_t>({8, bank.daily_days.size(), std::max<size_t>(1, bank.savings.size() / 5000)});
    for (size_t s = 0; s < slices; ++s) {
      const std::string part = " " + std::to_string(s + 1) + "/" + std::to_string(slices);
      steps.push_back({"riwayat tabungan dan deposito" + part, [&, s, slices](db::Conn& c) { LoadDepositHistories(ctx, c, s, slices); }});
      if (shape.generation == 1)
        steps.push_back({"snapshot kredit" + part, [&, s, slices](db::Conn& c) { LoadLoanSnapshots(ctx, c, s, slices); }});
    }
    std::vector<std::function<void(db::Conn&)>> jobs;
    for (auto& [label, fn] : steps) {
      jobs.push_back([&, label = label, fn = fn](db::Conn& c) {
        const auto start = std::chrono::steady_clock::now();
        fn(c);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", secs);
        Say(ctx, "   ✔ " + label + " (" + buf + " dtk)");
      });
    }
    RunJobs(*pool, std::move(jobs), 12);
    {
      // Reads what two of the loaders above wrote.
      db::Conn conn = pool->Acquire();
      LoadSpouses(ctx, conn);
    }
    if (shape.tokens.count("tks_ref")) {
      db::Conn conn = pool->Acquire();
      LoadRatioReferences(conn, ref_db);
    }

    result.counts = counts.Sorted();
    uint64_t total = 0;
    out << "📊 Jumlah baris:" << std::endl;
    for (const auto& [table, rows] : result.counts) {
      total += rows;
      if (rows > 0) out << "     " << table << ": " << rows << std::endl;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", secs);
    out << "✅ Bank demo selesai: " << total << " baris dalam " << buf << " detik" << std::endl;
    if (opts.patch) result.reports = PrepareReports(target, opts.seed, out);
    return result;
  } catch (const std::exception& e) {
    throw Wrap("Gagal membuat bank demo", e);
  }
}

}  // namespace rovalt::demobank
