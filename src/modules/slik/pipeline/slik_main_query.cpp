/*
 * Assembles the text of the account query and decides two things about accounts: which have a
 * pay-off transaction and which belong to a business. The probing functions ask information_schema
 * which columns exist and return select fragments; the caller hands these to buildMainSQL, which
 * joins them by a strict comma convention. A failed probe falls back to a literal or the next
 * candidate, while a stopped context throws instead. LoadPelunasanSet runs its own queries, and
 * isDebiturBadanUsaha works on a finished row without the database.
 */
#include "modules/slik/pipeline/slik_main_query.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {

namespace {

// COUNT(*) of a probe; a failed read counts as 0 (the caller's stop still ends the run).
int64_t Count(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
              const std::vector<db::Value>& args) {
  ctx.Check();
  if (!pool) return 0;
  try {
    auto rs = pool->Query(sql, args);
    if (rs.rows.empty() || !rs.rows[0][0]) return 0;
    return std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    // A query broken off by a stop can land here as well. Checking again raises the context's
    // error, where a plain 0 would read as "no such column".
    ctx.Check();
    return 0;
  }
}

// The lower-cased column names of `schema`.`table` (empty when it cannot be read).
std::set<std::string> ColumnsOf(const Context& ctx, const db::PoolPtr& pool,
                                const std::string& schema, const std::string& table) {
  ctx.Check();
  std::set<std::string> out;
  if (!pool) return out;
  try {
    auto rs = pool->Query(
        "SELECT LOWER(column_name) FROM information_schema.columns WHERE table_schema = ? AND "
        "table_name = ?",
        {schema, table});
    for (const auto& r : rs.rows)
      if (r[0]) out.insert(*r[0]);
  } catch (const std::exception& e) {
    ctx.Check();
    // The empty set makes ExtraInputColumns select the literal for each input of this table, so
    // the run goes on without those values.
    ROVALT_LOG("⚠️ [SLIK] Gagal membaca kolom {}.{}: {}", schema, table, e.what());
  }
  return out;
}

using utils::Upper;

// A text of blanks alone becomes empty, so the tests for a missing value in isDebiturBadanUsaha
// also catch it.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Searching backwards from position 0 tries the start only and never scans the rest of the text.
bool StartsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool EndsWith(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
bool Contains(const std::string& s, std::string_view p) { return s.find(p) != std::string::npos; }

}  // namespace

// Code 25 passes by the first range, code 400 by none, so it needs a word in `keterangan`. A NULL
// `keterangan` leaves the decision to the code. The outer parentheses keep the OR chain whole when
// a caller adds further conditions.
std::string PelunasanWhere(const std::string& alias) {
  // As ranges, so an index on the code stays usable.
  const std::string c = alias + ".my_kode_trans", ket = "UPPER(" + alias + ".keterangan)";
  return "((" + c + " >= 20 AND " + c + " < 40) OR (" + c + " >= 90 AND " + c + " < 100) OR (" +
         c + " >= 200 AND " + c + " < 400) OR (" + c + " >= 900 AND " + c + " < 1000) OR " + ket +
         " LIKE '%PELUNASAN%' OR " + ket + " LIKE '%LUNAS%' OR " + ket + " LIKE '%PLNS%')";
}

std::string detectSpkAkhirColName(const Context& ctx, const db::PoolPtr& pool,
                                  const std::string& core_db) {
  static const char* kCandidates[] = {"no_spk_terakhir", "no_spk_akhir",    "spk_akhir",
                                      "no_akad_akhir",   "slik_no_akad_akhir", "no_spk_addendum",
                                      "no_spk_adendum",  "no_spk_baru"};
  // The list order is the priority: a table with both no_spk_akhir and no_spk_baru yields
  // no_spk_akhir. A probe that fails counts as absent and the next name is tried.
  for (const char* c : kCandidates)
    if (Count(ctx, pool,
              "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema=? AND "
              "table_name='kredit' AND LOWER(column_name)=?",
              {core_db, std::string(c)}) > 0)
      return c;
  return "";
}

std::string spkAkhirSelectExpr(const Context& ctx, const db::PoolPtr& pool,
                               const std::string& core_db, const std::string& alias) {
  const std::string col = detectSpkAkhirColName(ctx, pool, core_db);
  // Both forms carry the same alias and give '' for a missing number, so readers of the row need
  // not know which column was found.
  if (col.empty()) return "'' AS no_spk_akhir";
  return "COALESCE(" + alias + ".`" + col + "`, '') AS no_spk_akhir";
}

std::string DeedColumns(const Context& ctx, const db::PoolPtr& pool, const std::string& core_db) {
  const char* probe =
      "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema=? AND "
      "table_name='nasabah' AND column_name=?";
  // Only the first of the four names is probed; the other three must exist along with it, or the
  // main query fails.
  if (Count(ctx, pool, probe, {core_db, std::string("no_akta_pendirian_awal")}) != 0)
    return "n.no_akta_pendirian_awal, n.tgl_akta_pendirian_awal, n.no_akta_pendirian_akhir, "
           "n.tgl_akta_pendirian_akhir, ";
  // This spelling keeps its own names in the result, so a reader has to look under both, as
  // isDebiturBadanUsaha does for the first deed number.
  if (Count(ctx, pool, probe, {core_db, std::string("no_akte_awal")}) >= 1)
    return "n.no_akte_awal, n.tgl_akte_awal, n.no_akte_akhir, n.tgl_akte_akhir, ";
  return "'' AS no_akta_pendirian_awal, NULL AS tgl_akta_pendirian_awal, '' AS "
         "no_akta_pendirian_akhir, NULL AS tgl_akta_pendirian_akhir, ";
}

std::string ExtraInputColumns(const Context& ctx, const db::PoolPtr& pool,
                              const std::string& core_db, const std::string& nominative,
                              const std::string& nominative_alias) {
  // The nominative table's own schema and name, from its back-quoted form.
  std::string bare;
  // "`core`.`nomi`" becomes core.nomi and is split at the first dot, so the database name must not
  // contain one. A name without a dot is looked up in `core_db`.
  for (char c : nominative)
    if (c != '`') bare += c;
  std::string nomi_db = core_db, nomi_table = bare;
  if (const auto dot = bare.find('.'); dot != std::string::npos) {
    nomi_db = bare.substr(0, dot);
    nomi_table = bare.substr(dot + 1);
  }
  const auto kredit = ColumnsOf(ctx, pool, core_db, "kredit");
  const auto nasabah = ColumnsOf(ctx, pool, core_db, "nasabah");
  const auto nomi = ColumnsOf(ctx, pool, nomi_db, nomi_table);
  // One optional column: where to look for it, its alias and column in the query, its name in the
  // result and the literal used when it is absent. The pointers refer to the sets above and to the
  // alias argument, all of which outlast the loop below.
  struct Input {
    const std::set<std::string>* table;
    const char* alias;
    const char* column;
    const char* name;
    const char* absent;
  };
  // Column names here must be lower case, because ColumnsOf returns them that way.
  // slik_kode_kota_kab is the one input that gets a different name in the result, kode_kab.
  const Input inputs[] = {
      {&kredit, "k", "slik_kode_gabung", "slik_kode_gabung", "''"},
      {&kredit, "k", "nilai_proyek", "nilai_proyek", "0"},
      {&kredit, "k", "sumber_dana", "sumber_dana", "''"},
      {&kredit, "k", "frekuensi_restrukturisasi", "frekuensi_restrukturisasi", "0"},
      {&nomi, nominative_alias.c_str(), "reschedulling", "reschedulling", "0"},
      {&nasabah, "n", "slik_kode_kota_kab", "kode_kab", "''"},
      {&kredit, "k", "kode_kantor", "kode_kantor", "''"},
  };
  std::string out;
  // Each input adds exactly one column, found or not, so the result has the same names for every
  // core database. Without reschedulling the piece is ", 0 AS reschedulling".
  for (const Input& in : inputs) {
    out += ", ";
    if (in.table->count(in.column))
      out += std::string(in.alias) + "." + in.column + " AS " + in.name;
    else
      out += std::string(in.absent) + " AS " + in.name;
  }
  return out;
}

// `spk_akhir_expr` must come without a comma at either end. These columns are not probed, so one
// missing from the core tables fails the whole query. Readers find slik_jenis_id and slik_telpon
// under jenis_id and telpon.
std::string MainColumns(const std::string& spk_akhir_expr) {
  return "k.no_rekening, k.no_rekening_slik, k.no_spk, " + spk_akhir_expr +
      ", k.tgl_realisasi, k.tgl_jatuh_tempo, k.jml_pinjaman, k.suku_bunga_per_tahun, "
      "k.slik_kode_program_pemerintah, k.take_over_dari, k.sebab_macet, k.cara_restrukturisasi, "
      "k.kondisi, k.slik_keterangan, "
      "n.nasabah_id, n.no_cif_slik, n.nama_nasabah, n.nama_nasabah_sesuai_identitas, n.alamat, "
      "n.tempatlahir, n.tgllahir, n.nama_ibu_kandung, k.jenis_fasilitas, "
      "n.slik_jenis_id as jenis_id, n.no_id, n.nama_nasabah_sid, n.status_gelar, "
      "n.jenis_kelamin, n.slik_npwp, n.desa, n.kecamatan, n.propinsi, n.kota_kab, "
      "n.slik_kode_kota_kab, n.kodepos, "
      "n.slik_telpon as telpon, n.hp, n.email, n.slik_kode_negara, n.slik_kode_pekerjaan, "
      "n.tempat_bekerja, n.slik_kode_bidang_usaha, n.alamat_kantor, n.penghasilan_utama, "
      "n.slik_kode_sumber_penghasilan, n.no_id_pasangan, n.slik_kode_hubungan_ljk, "
      "n.slik_kode_gol_debitur, n.status_marital, n.nama_suami_atau_istri, "
      "n.tgl_lahir_suami_atau_istri, n.pisah_harta, n.langgar_bmpk, n.lampaui_bmpk, "
      "n.kode_kantor as kode_kantor_nasabah, "
      "n.jenis_debitur, n.tgl_register, n.slik_kode_status_perkawinan, n.slik_kode_status_gelar, "
      "n.jumlah_tanggungan, "
      "k.slik_kode_sifat_kredit, k.slik_kode_jenis_kredit, k.slik_kode_akad_pembiayaan, "
      "k.slik_kode_kategori_debitur, "
      "k.slik_kode_jenis_penggunaan, k.slik_kode_orientasi_penggunaan, "
      "k.slik_kode_sektor_ekonomi, k.slik_kode_kab_penggunaan, "
      "k.slik_kode_valuta, k.slik_kode_sebab_macet, k.slik_kode_cara_restrukturisasi, "
      "k.slik_kode_kondisi, "
      "k.penjamin, k.alamat_penjamin, k.identitas_penjamin, k.nama_lengkap_penjamin, "
      "k.slik_kode_identitas_penjamin, "
      "k.slik_persentasi_penjamin, k.slik_keterangan_penjamin, k.slik_kode_gol_penjamin, "
      "k.kode_kantor as kode_kantor_kredit, "
      "n.slik_kode_badan_usaha, n.tempat_badan_usaha, ";
}

// Ends without a comma, since the extra columns that may follow bring their own leading one and
// FROM comes next otherwise.
std::string MainClosingColumns() {
  return "n.go_public, n.rating_debitur, n.slik_kode_lembaga_pemeringkat, n.tanggal_pemeringkat, "
      "n.nama_group_debitur, t.kolektibilitas, t.baki_debet, t.tunggakan_pokok, "
      "t.tunggakan_bunga, t.lama_tunggakan, t.ft_pokok, t.ft_bunga, t.ft_jt, k.tanggal_kondisi, "
      "t.plafond, k.type_kredit, k.debius, t.tgl_mulai_macet, k.slik_kode_jenis_suku_bunga";
}

// `deed_columns` must end with ", " and `extra_columns` must be empty or start with ", ".
// `nominative` goes in as it is and must already be quoted, while `core_db` is quoted here. The
// inner joins drop a loan that lacks its customer or nominative row, and an account listed twice
// in the nominative table comes out twice.
std::string buildMainSQL(const std::string& core_db, const std::string& nominative,
                         const std::string& deed_columns, const std::string& spk_akhir_expr,
                         const std::string& extra_columns) {
  const std::string cols = MainColumns(spk_akhir_expr), closing = MainClosingColumns();
  const std::string core = db::QuoteDatabase(core_db);
  return "SELECT " + cols + deed_columns + closing + extra_columns + "\nFROM " + core +
         ".kredit k\nJOIN " + core + ".nasabah n ON k.nasabah_id = n.nasabah_id\nJOIN " +
         nominative + " t ON k.no_rekening = t.no_rekening\nORDER BY n.nasabah_id, k.no_rekening";
}

std::unordered_set<std::string> LoadPelunasanSet(const Context& ctx, const db::PoolPtr& pool,
                                                 const std::string& core_db,
                                                 const std::string& nominative) {
  std::unordered_set<std::string> out;
  if (!pool) return out;
  const std::string kretrans = db::QuoteIdent(core_db, "kretrans");
  // Only the nominative side can drive this join (its accounts are converted, so no index of
  // its own serves the other direction), and the optimizer has been seen to take the
  // transactions as "one row" right after a server start while their statistics were being
  // loaded: it then compared every nominative account with every transaction for hours. The
  // order and the step's own account index are therefore fixed; without that index the
  // optimizer chooses, and without the join one scan of the transactions answers.
  // The index hint stands between the alias and ON, so the alias is not part of this text.
  const std::string on =
      " ON k.no_rekening = CONVERT(lbi.no_rekening USING latin1) WHERE " + PelunasanWhere("k");
  // Tried in turn, moving on only when one throws; an empty result is a valid answer. FORCE INDEX
  // raises an error when the index does not exist, which leads to the second text. The third reads
  // no nominative table, so its set may hold accounts outside it.
  const std::string sqls[] = {
      "SELECT DISTINCT lbi.no_rekening FROM " + nominative + " lbi STRAIGHT_JOIN " + kretrans +
          " k FORCE INDEX (" + db::QuoteIdent(kKretransAccountIndex) + ")" + on,
      "SELECT DISTINCT lbi.no_rekening FROM " + nominative + " lbi JOIN " + kretrans + " k" + on,
      "SELECT DISTINCT k.no_rekening FROM " + kretrans + " k WHERE " + PelunasanWhere("k"),
  };
  for (const std::string& sql : sqls) {
    ctx.Check();
    try {
      db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
      // Belongs to one attempt, so a read that breaks halfway leaves nothing behind for the next.
      std::unordered_set<std::string> got;
      conn.Stream(
          sql, {}, [](const std::vector<db::Column>&) {},
          [&](const db::Row& r) {
            if (!r.empty() && r[0] && !r[0]->empty()) got.insert(*r[0]);
            return !ctx.Stopped();
          });
      // The row callback returns false once the context is stopped. This check then throws, so a
      // set cut short by a stop is not returned as complete.
      ctx.Check();
      return got;
    } catch (const std::exception& e) {
      ctx.Check();
      ROVALT_LOG("⚠️ [SLIK] Gagal membaca rekening pelunasan: {}", e.what());
    }
  }
  // The caller cannot tell this from a table without pay-offs; the log lines are the only trace.
  return out;
}

// The first rule that matches decides, so their order is the logic: name, deed or business place,
// sex, debtor and identity type, legal form, and last the debtor group code.
bool isDebiturBadanUsaha(const SlikRow& row) {
  auto get = [&](std::string_view k) { return Trim(utils::GetString(row, k)); };
  const std::string name = Upper(get("nama_nasabah"));
  std::string akta = get("no_akta_pendirian_awal");
  if (akta.empty()) akta = get("no_akte_awal");
  const std::string tempat = get("tempat_badan_usaha");
  const std::string sex = Upper(get("jenis_kelamin"));
  const std::string jenis_debitur = get("jenis_debitur");
  std::string jenis_id = get("jenis_id");
  if (jenis_id.empty()) jenis_id = get("slik_jenis_id");
  const std::string bentuk = get("slik_kode_badan_usaha");

  // A lone "-" counts as not filled in.
  auto present = [](const std::string& v) { return !v.empty() && v != "-"; };
  const bool neutral = bentuk.empty() || bentuk == "00" || bentuk == "0" || bentuk == "99";
  const bool person_sex = sex == "L" || sex == "P";
  // Exempts a person whose name merely begins with "PT " from the first rule. "PT SARI" with sex
  // P, identity type 1 and nothing pointing to a business passes on and is returned as a person by
  // the sex test; without a sex it is a business at once.
  const bool plain_person =
      person_sex && jenis_id == "1" && !present(akta) && !present(tempat) && neutral;

  if (StartsWith(name, "PT ") && !plain_person) return true;
  // "PT " without a dot is left out, since listing it would undo the exemption above. The trailing
  // blanks matter: "FA " does not catch FAJAR, nor "UD " UDIN.
  static const char* kPrefixes[] = {"PT. ",   "PT.",   "CV ",     "CV. ",     "CV.",  "KOPERASI ",
                                    "KOP ",   "KOP. ", "YAYASAN ", "LEMBAGA ", "BUMD ", "BUMN ",
                                    "PERUM ", "PERUSDA ", "PD ",   "PD. ",     "UD ",  "UD. ",
                                    "FIRMA ", "FA ",   "FA. "};
  for (const char* p : kPrefixes)
    if (StartsWith(name, p)) return true;
  if (Contains(name, ", PT") || EndsWith(name, " PT") || Contains(name, ", CV") ||
      EndsWith(name, " CV") || Contains(name, " TBK") || Contains(name, " PERSERO"))
    return true;
  // Stands before the sex test, so a deed number or business place outweighs a recorded sex.
  if (present(akta) || present(tempat)) return true;
  if (person_sex) return false;
  // Identity type 1 is tested before debtor types 1 and 2, so a row with both values 1 is a
  // person.
  if (jenis_debitur == "0" || jenis_id == "1") return false;
  if (jenis_debitur == "1" || jenis_debitur == "2") return true;
  if (!neutral) return true;
  const std::string gol = Trim(utils::GetString(row, "slik_kode_gol_debitur"));
  // Only the first four characters count: "96990" gives 9699 and is a business, "9700" is not.
  // Requiring four digits keeps stoi from throwing; a shorter or mixed code decides nothing.
  if (gol.size() >= 4) {
    const std::string head = gol.substr(0, 4);
    if (std::all_of(head.begin(), head.end(), [](unsigned char c) { return std::isdigit(c); })) {
      const int v = std::stoi(head);
      if (v >= 9100 && v <= 9699) return true;
    }
  }
  // A row that no rule settles counts as a person.
  return false;
}

}  // namespace rovalt::slik::pipeline
