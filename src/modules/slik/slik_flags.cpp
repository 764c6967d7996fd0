// Send flags (all tables, one table, the cascade) and the regulator's error file.

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "modules/slik/slik_sanitize.h"
#include "modules/slik/slik_segments.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

using db::kErrNoSuchTable;
constexpr unsigned kErrBadField = 1054;
// Bounds the placeholders per statement. The F01 account lookup in the cascade uses its list three
// times, so a full chunk binds 1500 values there.
constexpr size_t kChunk = 500;

// A missing table or flag column is passed over; every other failure ends the transaction.
bool Skippable(const db::DbError& e) {
  return e.code() == kErrNoSuchTable || e.code() == kErrBadField;
}

// An empty list makes no call at all, so callers never build an empty "IN ()", which MySQL rejects
// as a syntax error.
template <class Fn>
void ForChunks(const std::vector<std::string>& values, Fn&& fn) {
  for (size_t i = 0; i < values.size(); i += kChunk)
    fn(std::vector<std::string>(values.begin() + i,
                                values.begin() + std::min(values.size(), i + kChunk)));
}

db::PoolPtr PoolOf(const SlikService& svc) {
  db::PoolPtr p = svc.Pool();
  if (!p) throw Error("koneksi database utama belum tersedia");
  return p;
}

// Runs `work` in one transaction, naming the table whose statement failed.
void FlagTx(const SlikService& svc, const std::function<void(db::Conn&, std::string&)>& work) {
  std::string current;
  try {
    PoolOf(svc)->WithTx([&](db::Conn& c) {
      // A name left from an earlier run of this lambda must not label a failure of this one.
      current.clear();
      work(c, current);
    });
  } catch (const FlagError&) {
    throw;
  } catch (const std::exception& e) {
    throw FlagError(current.empty() ? std::string(e.what()) : current + ": " + e.what());
  }
}

// Sets the flag on every row of each template table, as there is no WHERE. Tables that lack the
// flag column or don't exist are skipped.
void AllTables(db::Conn& c, const std::string& rep, const std::string& prefix, int64_t value,
               std::string& current) {
  for (const auto& t : kSegmentTemplates) {
    current = prefix + "_" + t;
    try {
      c.Exec("UPDATE " + db::QuoteIdent(rep, current) + " SET status_kirim = ?", {value});
    } catch (const db::DbError& e) {
      if (!Skippable(e)) throw;
    }
  }
  // Otherwise a later failure in the same transaction would be blamed on the last table of this
  // loop.
  current.clear();
}

}  // namespace

// Trims before comparing, drops empty values and keeps the order of first appearance: " 12", "12",
// "", "7" gives "12", "7".
std::vector<std::string> dedupeTrimmedValues(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& v : values) {
    std::string t = Trim(v);
    if (t.empty() || !seen.insert(t).second) continue;
    out.push_back(std::move(t));
  }
  return out;
}

// A missing pool or a failed table query gives false, the same answer as a missing table, so
// callers can't tell these cases apart.
bool pelaporanTableHasStatusKirim(const SlikService& svc, const std::string& table) {
  db::PoolPtr pool = svc.Pool();
  if (!pool) return false;
  int64_t n = 0;
  try {
    auto rs = pool->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {svc.DbPelaporan(), table});
    n = rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    n = 0;
  }
  // The column is looked up only once the table is known to exist.
  return n > 0 && utils::CheckColumnExists(pool, svc.DbPelaporan(), table, "status_kirim");
}

json::OrderedJson CascadeStatusKirimResult::ToJson() const {
  json::OrderedJson c = json::OrderedJson::object();
  // The fixed list gives the reply all eight keys in this order, with 0 for a segment that has no
  // count.
  for (const char* k : {"f01", "f06", "a01", "p01", "d01", "d02", "m01", "k01"}) {
    auto it = Counts.find(k);
    c[k] = it == Counts.end() ? 0 : it->second;
  }
  json::OrderedJson j;
  j["counts"] = c;
  j["totalRekening"] = TotalRekening;
  j["totalCif"] = TotalCif;
  return j;
}

void UpdateStatusKirimAll(const SlikService& svc, const std::string& prefix, int64_t value) {
  const std::string rep = svc.DbPelaporan();
  FlagTx(svc, [&](db::Conn& c, std::string& current) { AllTables(c, rep, prefix, value, current); });
}

// Runs a single statement outside FlagTx, so nothing is skipped here: a missing table or column is
// not passed over, and the message gets no table name in front.
void UpdateStatusKirimTable(const SlikService& svc, const std::string& prefix,
                            const std::string& table, int64_t value) {
  PoolOf(svc)->Exec(
      "UPDATE " + db::QuoteIdent(svc.DbPelaporan(), prefix + "_" + table) + " SET status_kirim = ?",
      {value});
}

// Widens the given accounts and CIFs through F01 and F06, then sets the facility tables by account
// and the customer tables by CIF. The widening is a single pass: a CIF found through an account
// gets into the CIF set, but its other accounts are not looked up. Only CIFs given by the caller
// bring in all their accounts.
CascadeStatusKirimResult UpdateStatusKirimCascade(const SlikService& svc, std::string prefix,
                                                  int64_t value,
                                                  const std::vector<std::string>& accounts_in,
                                                  const std::vector<std::string>& cifs_in,
                                                  bool reset_all_first) {
  prefix = Trim(prefix);
  // The prefix becomes part of table names, which can't be bound as parameters, so it is checked
  // before any name is built.
  if (prefix.empty() || !IsValidPrefix(prefix)) throw FlagError("prefixTable wajib disertakan");
  if (value != 0 && value != 1) throw FlagError("statusKirim harus 0 atau 1");
  const auto accounts = dedupeTrimmedValues(accounts_in);
  const auto cifs = dedupeTrimmedValues(cifs_in);
  // Tested after trimming, so a list of nothing but blanks counts as empty.
  if (accounts.empty() && cifs.empty())
    throw FlagError("Daftar nomor rekening atau CIF wajib diisi");
  const std::string rep = svc.DbPelaporan();
  db::PoolPtr pool = PoolOf(svc);
  auto name = [&](const char* seg) { return prefix + "_slik_" + seg; };
  std::map<std::string, bool> has;
  // Found out once before the transaction; the steps below leave out any segment whose entry is
  // false.
  for (const char* seg : {"f01", "f06", "a01", "p01", "d01", "d02", "m01", "k01"})
    has[seg] = pelaporanTableHasStatusKirim(svc, name(seg));
  // Naming a column that doesn't exist fails the whole statement, so no_rekening_cbs is put into
  // the F01 statements only when this is true.
  const bool cbs = has["f01"] && utils::CheckColumnExists(pool, rep, name("f01"), "no_rekening_cbs");
  // Strips dots, dashes, slashes and blanks in SQL, so a stored "12.34-5/6" compares as "123456".
  // The values compared with it come from cleanCode, so both sides have to strip alike for a
  // match.
  static const std::string kClean =
      "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(no_rekening),'.',''),'-',''),'/',''),' ','')";

  CascadeStatusKirimResult out;
  FlagTx(svc, [&](db::Conn& c, std::string& current) {
    // Starts from an empty result, so running the lambda again would not add to earlier counts.
    out = CascadeStatusKirimResult{};
    for (const char* k : {"f01", "f06", "a01", "p01", "d01", "d02", "m01", "k01"}) out.Counts[k] = 0;
    // Has to come before the updates below, or it would wipe the flags they set. It applies only
    // when switching on, and the rows it resets are not part of the counts.
    if (reset_all_first && value == 1) AllTables(c, rep, prefix, 0, current);

    // The vectors keep an order that can be cut into chunks; the sets beside them only detect
    // duplicates.
    std::vector<std::string> acc_set, cif_set;
    std::set<std::string> acc_seen, cif_seen;
    auto add_acc = [&](const std::string& v) {
      if (!v.empty() && acc_seen.insert(v).second) acc_set.push_back(v);
    };
    auto add_cif = [&](const std::string& v) {
      if (!v.empty() && cif_seen.insert(v).second) cif_set.push_back(v);
    };
    for (const auto& a : accounts) {
      // Both spellings are kept because the later updates compare the trimmed account number
      // exactly, without stripping punctuation.
      add_acc(a);
      add_acc(cleanCode(a));
    }
    for (const auto& ci : cifs) add_cif(ci);

    for (const char* seg : {"f01", "f06"}) {
      if (!has[seg]) continue;
      const bool with_cbs = std::string(seg) == "f01" && cbs;
      // The literal '' stands in for the absent column, so the result keeps three columns and the
      // reader below can use fixed positions.
      const std::string second = with_cbs ? "COALESCE(no_rekening_cbs,'')" : "''";
      const std::string table = db::QuoteIdent(rep, name(seg));
      const std::string head =
          "SELECT COALESCE(no_rekening,''), " + second + ", COALESCE(cif,'') FROM " + table;
      auto read = [&](const std::string& sql, const std::vector<db::Value>& args) {
        try {
          auto rs = c.Query(sql, args);
          for (const auto& r : rs.rows) {
            // Adds the number as it is stored. Given "1234", the lookup finds a row holding
            // "12.34" by its stripped form; only because "12.34" joins the set here does the later
            // exact comparison reach that row.
            add_acc(Trim(r[0].value_or("")));
            add_acc(Trim(r[1].value_or("")));
            add_cif(Trim(r[2].value_or("")));
          }
        } catch (const db::DbError& e) {
          if (!Skippable(e)) throw;
        }
      };
      ForChunks(accounts, [&](const std::vector<std::string>& chunk) {
        std::vector<db::Value> args(chunk.begin(), chunk.end());
        for (const auto& v : chunk) {
          std::string cl = cleanCode(v);
          // A value that cleans to nothing is bound as it came, so the number of arguments still
          // equals the number of placeholders.
          args.emplace_back(cl.empty() ? v : cl);
        }
        const std::string marks = db::Placeholders(chunk.size());
        std::string where =
            "TRIM(no_rekening) IN (" + marks + ") OR " + kClean + " IN (" + marks + ")";
        if (with_cbs) {
          where += " OR TRIM(COALESCE(no_rekening_cbs,'')) IN (" + marks + ")";
          // Arguments must follow the order of the placeholders: the values as given, the cleaned
          // ones, then the given ones again for the CBS column.
          args.insert(args.end(), chunk.begin(), chunk.end());
        }
        current = name(seg);
        read(head + " WHERE " + where, args);
      });
      // This is how a CIF given by the caller brings in its accounts, under both no_rekening and
      // the CBS number.
      ForChunks(cifs, [&](const std::vector<std::string>& chunk) {
        current = name(seg);
        read(head + " WHERE TRIM(cif) IN (" + db::Placeholders(chunk.size()) + ")",
             std::vector<db::Value>(chunk.begin(), chunk.end()));
      });
    }

    // Adds up the affected rows over all chunks of a segment. A skippable error leaves the count
    // as it was and the transaction goes on.
    auto exec = [&](const char* seg, const std::string& sql, const std::vector<db::Value>& args) {
      current = name(seg);
      try {
        out.Counts[seg] += static_cast<int64_t>(c.Exec(sql, args).affected_rows);
      } catch (const db::DbError& e) {
        if (!Skippable(e)) throw;
      }
    };
    if (!acc_set.empty())
      for (const char* seg : {"f01", "f06", "a01", "p01"}) {
        if (!has[seg]) continue;
        const bool with_cbs = std::string(seg) == "f01" && cbs;
        ForChunks(acc_set, [&](const std::vector<std::string>& chunk) {
          // The new flag is bound first because SET stands before the WHERE list.
          std::vector<db::Value> args{value};
          args.insert(args.end(), chunk.begin(), chunk.end());
          const std::string marks = db::Placeholders(chunk.size());
          std::string where = "TRIM(no_rekening) IN (" + marks + ")";
          if (with_cbs) {
            where += " OR TRIM(COALESCE(no_rekening_cbs,'')) IN (" + marks + ")";
            args.insert(args.end(), chunk.begin(), chunk.end());
          }
          exec(seg, "UPDATE " + db::QuoteIdent(rep, name(seg)) + " SET status_kirim = ? WHERE " +
                        where, args);
        });
      }
    if (!cif_set.empty()) {
      // Holding back: the customers that still keep a sendable facility, gathered once into a
      // temporary table and left out by an anti-join (the facility flags as set above).
      const bool guard = value == 0;
      if (guard) {
        current.clear();
        // A temporary table lasts as long as its connection, so one may remain from a run that
        // failed before the drop at the end. With the word TEMPORARY, MySQL does not commit the
        // open transaction implicitly, as it would for an ordinary DROP or CREATE TABLE.
        c.Exec("DROP TEMPORARY TABLE IF EXISTS slik_cascade_keep");
        c.Exec("CREATE TEMPORARY TABLE slik_cascade_keep (cif VARCHAR(191) PRIMARY KEY)"
               " DEFAULT CHARSET=utf8mb4");
        for (const char* seg : {"f01", "f06"}) {
          if (!has[seg]) continue;
          ForChunks(cif_set, [&](const std::vector<std::string>& chunk) {
            current = name(seg);
            std::vector<db::Value> args(chunk.begin(), chunk.end());
            // Must run after the facility updates. Say customer C1 has accounts A and B, both at
            // 1. Holding back account A leaves B at 1, so C1 is kept and its D01 row stays as it
            // is. Holding back C1 itself sets both to 0, so C1 is not kept and D01 follows. A NULL
            // flag counts as sendable. Errors are not skipped here, since an incomplete list would
            // hold back customers who still have a facility to send.
            c.Exec("INSERT IGNORE INTO slik_cascade_keep (cif) SELECT DISTINCT TRIM(cif) FROM " +
                       db::QuoteIdent(rep, name(seg)) + " WHERE TRIM(cif) IN (" +
                       db::Placeholders(chunk.size()) + ") AND COALESCE(status_kirim, 1) = 1",
                   args);
          });
        }
      }
      for (const char* seg : {"d01", "d02", "m01", "k01"}) {
        if (!has[seg]) continue;
        ForChunks(cif_set, [&](const std::vector<std::string>& chunk) {
          std::vector<db::Value> args{value};
          args.insert(args.end(), chunk.begin(), chunk.end());
          const std::string t = db::QuoteIdent(rep, name(seg));
          // The join finds no partner for customers absent from the keep table, so k.cif IS NULL
          // selects just those. Both variants bind the flag first and then the chunk.
          if (guard)
            exec(seg,
                 "UPDATE " + t + " d LEFT JOIN slik_cascade_keep k ON k.cif = TRIM(d.cif)"
                 " SET d.status_kirim = ? WHERE TRIM(d.cif) IN (" + db::Placeholders(chunk.size()) +
                     ") AND k.cif IS NULL",
                 args);
          else
            exec(seg, "UPDATE " + t + " d SET d.status_kirim = ? WHERE TRIM(d.cif) IN (" +
                          db::Placeholders(chunk.size()) + ")", args);
        });
      }
      if (guard) {
        // The drop belongs to no segment, so an error here must not carry the name of the last
        // customer table.
        current.clear();
        c.Exec("DROP TEMPORARY TABLE IF EXISTS slik_cascade_keep");
      }
    }
    // These are the sizes of the widened sets, not row counts: an account present as "12.34" and
    // "1234" counts twice.
    out.TotalRekening = static_cast<int64_t>(acc_set.size());
    out.TotalCif = static_cast<int64_t>(cif_set.size());
  });
  return out;
}

// ── Error file ──

namespace {

// The order of `columns` is the order of the values in a RECORD line, so inserting or moving a
// name shifts every value after it. `keys` identify the table row and must also appear in
// `columns`, because their values are read from the parsed fields.
struct EtlerrSegment {
  std::string table;
  std::vector<std::string> columns, keys;
};

const std::map<std::string, EtlerrSegment>& EtlerrSegments() {
  static const std::map<std::string, EtlerrSegment> m = {
      {"M01",
       {"slik_m01",
        {"no_identitas", "cif", "jenis_identitas", "nama_pemilik", "jenis_kelamin", "alamat",
         "kelurahan", "kecamatan", "kode_kab", "kode_jabatan", "pangsa_kepemilikan",
         "status_pemilik", "kode_kantor_cabang", "operasi_data"},
        {"cif"}}},
      {"D01",
       {"slik_d01",
        {"cif", "jenis_identitas", "nik", "nama_identitas", "nama_lengkap", "kode_status_gelar",
         "jenis_kelamin", "tempat_lahir_ktp", "tanggal_lahir", "npwp", "alamat", "kelurahan",
         "kecamatan", "kode_kab", "kode_pos", "no_telepon", "no_telepon_genggam", "alamat_email",
         "kode_negara", "kode_pekerjaan", "tempat_bekerja", "kode_bidang_usaha",
         "alamat_tempat_bekerja", "penghasilan_kotor", "kode_sumber_penghasilan",
         "jumlah_tanggungan", "kode_hubungan_ljk", "kode_golongan_debitur",
         "status_perkawinan_debitur", "nik_pasangan", "nama_pasangan", "tanggal_lahir_pasangan",
         "perjanjian_pisah_harta", "melanggar_bmpk", "melampaui_bmpk", "nama_gadis_ibu_kandung",
         "kode_kantor_cabang", "operasi_data"},
        {"cif"}}},
      {"D02",
       {"slik_d02",
        {"cif", "no_identitas_badan_usaha", "nama_badan_usaha", "kode_jenis_badan_usaha",
         "tempat_pendirian", "no_akte_pendirian", "tanggal_akte_pendirian",
         "no_akte_perubahan_terakhir", "tanggal_akte_perubahan_terakhir", "no_telepon",
         "no_telepon_genggam", "alamat_email", "alamat", "kelurahan", "kecamatan", "kode_kab",
         "kode_pos", "kode_negara", "kode_bidang_usaha", "kode_hubungan_ljk", "melanggar_bmpk",
         "melampaui_bmpk", "go_public", "kode_golongan_debitur", "peringkat_debitur",
         "lembaga_pemeringkat", "tanggal_pemeringkat", "nama_group_debitur", "kode_kantor_cabang",
         "operasi_data"},
        {"cif"}}},
      {"F01",
       {"slik_f01",
        {"no_rekening", "cif", "kode_sifat_kredit", "kode_jenis_kredit", "kode_akad_pembiayaan",
         "no_akad_awal", "tanggal_akad_awal", "no_akad_akhir", "tanggal_akad_akhir",
         "baru_perpanjangan", "tanggal_awal_kredit", "tanggal_mulai", "tanggal_jatuh_tempo",
         "kode_kategori_debitur", "kode_jenis_penggunaan", "kode_orientasi_penggunaan",
         "kode_sektor_ekonomi", "kode_kab", "nilai_proyek", "kode_valuta", "suku_bunga",
         "jenis_suku_bunga", "kredit_program_pemerintah", "take_over_dari", "sumber_dana",
         "plafon_awal", "plafon", "realisasi", "denda", "baki_debet", "nilai_dalam_mata_uang_asal",
         "kode_kolektibilitas", "tanggal_macet", "kode_sebab_macet", "tunggakan_pokok",
         "tunggakan_bunga", "jumlah_hari_tunggakan", "frekuensi_tunggakan",
         "frekuensi_restrukturisasi", "tanggal_restrukturisasi_awal",
         "tanggal_restrukturisasi_akhir", "cara_restrukturisasi", "kode_kondisi",
         "tanggal_kondisi", "keterangan", "kode_kantor_cabang", "operasi_data"},
        {"no_rekening"}}},
      {"P01",
       {"slik_p01",
        {"no_identitas_penjamin", "no_rekening", "cif", "kode_jenis_fasilitas", "jenis_identitas",
         "nama_identitas", "nama_lengkap", "kode_golongan_penjamin", "alamat_penjamin",
         "prosentase_dijamin", "keterangan", "kode_kantor_cabang", "operasi_data"},
        {"no_rekening", "no_identitas_penjamin"}}},
      {"A01",
       {"slik_a01",
        {"kode_register_agunan", "no_rekening", "cif", "kode_jenis_fasilitas",
         "kode_status_agunan", "kode_jenis_agunan", "peringkat_agunan",
         "kode_lembaga_pemeringkat", "kode_jenis_pengikatan", "tanggal_pengikatan",
         "nama_pemilik_agunan", "bukti_kepemilikan", "alamat_agunan", "kode_kab", "nilai_agunan",
         "nilai_agunan_menurut_ljk", "tanggal_penilaian_ljk", "nilai_agunan_penilai_independen",
         "nama_penilai_independen", "tanggal_penilaian_independen", "status_paripasu",
         "prosentase_paripasu", "status_kredit_join", "diasuransikan", "keterangan",
         "kode_kantor_cabang", "operasi_data"},
        {"kode_register_agunan"}}},
  };
  return m;
}

// Keeps empty pieces, on which the field positions depend: "a||b" gives "a", "", "b", and an empty
// text gives one empty piece.
std::vector<std::string> SplitAll(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace

const std::vector<std::string>& EtlerrColumns(const std::string& segment) {
  // Static, so that the reference returned for an unknown segment stays valid.
  static const std::vector<std::string> none;
  auto it = EtlerrSegments().find(segment);
  return it == EtlerrSegments().end() ? none : it->second.columns;
}

// Compares whole pieces of the name, in any letter case, and takes the first that is a known
// segment: "err_d01-2.txt" splits into err, d01, 2, txt and gives "D01". A code joined to other
// letters, as in "slikf01.txt", is not found.
std::string DetectEtlerrSegment(const std::string& filename) {
  std::string name = filename;
  for (char& c : name)
    if (c == '_' || c == '-') c = '.';
  for (std::string piece : SplitAll(name, '.')) {
    piece = Trim(piece);
    for (char& c : piece) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (EtlerrSegments().count(piece)) return piece;
  }
  return "";
}

// Reads line by line with one record open at a time. ERROR lines go to the open record, or into
// `held` until the first record appears and takes them over. Records without errors are not
// returned.
std::vector<EtlerrRecord> parseEtlerrContent(const std::string& text,
                                             const std::vector<std::string>& columns) {
  std::vector<EtlerrRecord> out;
  std::optional<EtlerrRecord> open;
  std::vector<std::pair<std::string, std::string>> held;
  std::string normalized;
  normalized.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) normalized += text[i];
  for (const std::string& raw : SplitAll(normalized, '\n')) {
    const std::string line = Trim(raw);
    if (line.empty() || line.rfind("ERROR ROW", 0) == 0 || line == "END ERROR ROW") continue;
    if (line.rfind("RECORD|", 0) == 0) {
      if (open && open->errors.empty()) continue;  // an open record still waits for its errors
      if (open) out.push_back(std::move(*open));
      const auto f = SplitAll(line, '|');
      EtlerrRecord r;
      if (f.size() > 1) {
        const std::string n = Trim(f[1]);
        static const std::string digits = "0123456789";
        // Accepts an optional sign followed by digits only. Fewer than 19 characters always fit
        // into 64 bits, so stoll can't overflow. "+12" gives 12, while "-" and "12a" leave rowNum
        // unset.
        const bool whole = !n.empty() &&
                           n.find_first_not_of(digits, n[0] == '-' || n[0] == '+' ? 1 : 0) ==
                               std::string::npos &&
                           n.size() > ((n[0] == '-' || n[0] == '+') ? 1u : 0u) && n.size() < 19;
        if (whole) r.rowNum = std::stoll(n);
      }
      for (size_t k = 0; k < columns.size(); ++k)
        r.fields[columns[k]] = k + 2 < f.size() ? f[k + 2] : "";
      r.errors = std::move(held);
      held.clear();
      open = std::move(r);
      continue;
    }
    if (line.rfind("ERROR|", 0) == 0) {
      // Splits at the first two bars only, so a message may contain bars: "ERROR|12|a|b" gives
      // code "12" and message "a|b". Without a second bar the rest is the code and the message is
      // empty.
      const size_t p1 = line.find('|');
      const size_t p2 = line.find('|', p1 + 1);
      std::string code = p2 == std::string::npos ? line.substr(p1 + 1) : line.substr(p1 + 1, p2 - p1 - 1);
      std::string msg = p2 == std::string::npos ? "" : line.substr(p2 + 1);
      if (open) open->errors.emplace_back(std::move(code), std::move(msg));
      else held.emplace_back(std::move(code), std::move(msg));
    }
  }
  // No further RECORD line follows to close the last record, so it is stored here.
  if (open && !open->errors.empty()) out.push_back(std::move(*open));
  return out;
}

// Turns the flags of one segment table into a list of the reported rows: everything is set to 0,
// then each row whose key occurs in the file is set to 1. If nothing could be parsed, the table
// isn't touched.
json::OrderedJson ProcessEtlerr(const SlikService& svc, const std::string& filename,
                                const std::string& bytes, const std::string& prefix) {
  const std::string segment = DetectEtlerrSegment(filename);
  if (segment.empty())
    throw FlagError("segmen tidak dikenali dari nama file '" + filename +
                    "'. Nama file harus mengandung kode segmen (M01/D01/D02/F01/P01/A01)");
  const EtlerrSegment& seg = EtlerrSegments().at(segment);
  auto records = parseEtlerrContent(bytes, seg.columns);
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["responseMessage"] = "File error segmen " + segment + " berhasil diproses";
  j["segment"] = segment;
  j["table"] = seg.table;
  int64_t matched = 0;
  if (records.empty()) {
    j["responseMessage"] = "File tidak berisi baris error yang bisa diparse";
  } else {
    const std::string full = prefix + "_" + seg.table;
    if (!pelaporanTableHasStatusKirim(svc, full))
      throw FlagError("tabel " + full + " tidak ditemukan atau tanpa kolom status_kirim");
    const std::string ref = db::QuoteIdent(svc.DbPelaporan(), full);
    std::string where;
    // P01 has two keys, so its condition is no_rekening = ? AND no_identitas_penjamin = ?. The
    // arguments below are gathered in the same key order.
    for (const auto& k : seg.keys) where += (where.empty() ? "" : " AND ") + db::QuoteIdent(k) + " = ?";
    FlagTx(svc, [&](db::Conn& c, std::string& current) {
      current = full;
      // Counting starts again with each run of the lambda, so a repeated run can't add to an
      // earlier total.
      matched = 0;
      // Comes before the loop, since clearing afterwards would undo the marks. Both lie in one
      // transaction, so a failure in the loop also takes back the clearing where the table's
      // engine supports rollback.
      c.Exec("UPDATE " + ref + " SET status_kirim = 0");
      for (auto& r : records) {
        std::vector<db::Value> args;
        for (const auto& k : seg.keys) args.emplace_back(Trim(r.fields[k]));
        // Asks for existence instead of relying on the affected rows of the update: when two
        // records share a key, the second update changes nothing and MySQL can report 0 rows for
        // it.
        auto rs = c.Query("SELECT COUNT(*) FROM " + ref + " WHERE " + where, args);
        r.matched = !rs.rows.empty() && rs.rows[0][0] && std::stoll(*rs.rows[0][0]) > 0;
        if (r.matched) {
          c.Exec("UPDATE " + ref + " SET status_kirim = 1 WHERE " + where, args);
          ++matched;
        }
      }
    });
  }
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : records) {
    json::OrderedJson rec;
    // An unreadable row number is sent as null, which keeps it distinct from row 0.
    rec["rowNum"] = r.rowNum ? json::OrderedJson(*r.rowNum) : json::OrderedJson(nullptr);
    json::OrderedJson fields = json::OrderedJson::object();
    for (const auto& [k, v] : r.fields) fields[k] = v;  // std::map: alphabetical
    rec["fields"] = fields;
    json::OrderedJson errs = json::OrderedJson::array();
    for (const auto& [code, msg] : r.errors) errs.push_back({{"code", code}, {"message", msg}});
    rec["errors"] = errs;
    rec["matched"] = r.matched;
    list.push_back(rec);
  }
  j["totalErrorRecords"] = static_cast<int64_t>(records.size());
  j["totalMatched"] = matched;
  // `matched` counts records, not table rows, so two records with the same key count twice and the
  // two totals add up to the number of records.
  j["totalNotFound"] = static_cast<int64_t>(records.size()) - matched;
  j["records"] = list;
  return j;
}

}  // namespace rovalt::slik
