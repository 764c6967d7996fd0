// The review screen's lists and corrections, the controlling persons of entity holders, the
// compliance master and the customer lookup.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "modules/crs/crs_service.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::crs {
namespace {

// Fills a record's fields from a row whose columns follow the record's column list.
// Its texts are moved out of the row: a year's rows are read once, and a listing must not hold
// the result set and its records in full at the same time.
struct RowReader {
  // A reference, not a copy: reading a record empties the texts of the caller's row, so a cell
  // needed for something else must be taken before the reader passes it.
  db::Row& row;
  size_t i = 0;
  // Set to false by a NULL integer and never set back. The remaining fields are still read, which
  // keeps `i` in step with the columns; the caller tests `ok` once at the end and drops the row.
  bool ok = true;
  // Cells are taken strictly by position and without a bounds check, so the SELECT must give at
  // least as many columns as are read, in the order they are read.
  std::optional<std::string>& Next() { return row[i++]; }
  void operator()(const char*, std::string& v) { v = std::move(Next()).value_or(""); }
  // Only the exact text "1" is true; NULL, "0" and even "2" read as false.
  void operator()(const char*, bool& v) { v = Next().value_or("0") == "1"; }
  // A NULL here spoils the row, unlike the other types, where it becomes an empty value. Text that
  // is not a number does not spoil it: strtoll gives 0.
  void operator()(const char*, int64_t& v) {
    const auto& c = Next();
    if (!c) ok = false;
    else v = std::strtoll(c->c_str(), nullptr, 10);
  }
  // Amounts pass through whole cents, so "12.345" becomes 1235 and then 12.35. NULL gives 0.
  void operator()(const char*, double& v) {
    v = static_cast<double>(parseSen(Next().value_or("0"))) / 100.0;
  }
};

// The column list of a record ("a, b, c"), text columns that may be NULL read as "".
struct ColumnList {
  std::string sql;
  // The value is ignored and only the key counts, so each key in a `VisitColumns` list must also
  // be the column's name in the table.
  template <class T>
  void operator()(const char* k, const T&) {
    if (!sql.empty()) sql += ", ";
    sql += k;
  }
};

// Walks a default-constructed record with the same `VisitColumns` that RowReader walks later, so
// the selected columns and the fields they fill share one order. A field added there enters the
// SELECT and the reading together.
template <class T>
std::string Columns() {
  ColumnList c;
  T probe;
  T::VisitColumns(probe, c);
  return c.sql;
}

// The values of a correction's columns in statement order, from a list of names.
struct Values {
  // Values are appended in call order, which must match the order of the question marks in the
  // statement. The vector belongs to the caller and must outlive this object.
  std::vector<db::Value>& out;
  void operator()(const std::string& v) { out.emplace_back(v); }
  // Stored as 1 or 0, the form RowReader reads back. A bare string literal would also land in this
  // overload, since a pointer converts to bool before it converts to std::string; pass a
  // std::string for text.
  void operator()(bool v) { out.emplace_back(int64_t(v ? 1 : 0)); }
  void operator()(int64_t v) { out.emplace_back(v); }
  // The comparison is written negated so that NaN, which compares false with everything, is
  // refused along with infinities and amounts of 1e15 or more.
  void operator()(double v) {
    // DECIMAL(22,2) holds more, but cents beyond this no longer survive a binary float.
    if (!(std::fabs(v) < 1e15)) throw InvalidInput("jumlah tidak valid");
    // Rounding works on the six-decimal text and not on the float: 1.005 is held slightly below
    // its value, but prints as "1.005000", gives 101 cents and is bound as "1.01".
    out.emplace_back(formatSen(parseSen(std::to_string(v))));
  }
};

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// The reader's `ok` is not passed on. The record's one integer is `id`, so the caller must turn
// away a row with a NULL id beforehand, as loadControllingPersonMap does.
CrsControllingPerson ReadPerson(db::Row& row) {
  CrsControllingPerson p;
  RowReader rd{row};
  CrsControllingPerson::Visit(p, rd);
  return p;
}

// Written by hand, unlike the lists from `Columns`, so its sixteen columns must be kept in the
// order of `CrsControllingPerson::Visit`. A change to one needs the same change in the other, or
// values land in the wrong fields.
constexpr const char* kPersonColumns =
    "id, tahun_data, identitas_unik, cif, no_rekening, nama_cp, kode_negara_cp, "
    "tempat_lahir_cp, tgl_lahir_cp, npwp_tin_cp, nik_cp, pasport_cp, "
    "IFNULL(alamat_domisili_cp, ''), IFNULL(alamat_korespondensi_cp, ''), self_cert_cp, role_cp";

}  // namespace

// Groups the year's persons by account number, so a listing attaches them without a query for each
// account. Without a pool, with a done context or after a failed query it returns an empty map
// instead of raising an error.
std::map<std::string, std::vector<CrsControllingPerson>> CrsService::loadControllingPersonMap(
    const Context& ctx, const std::string& tahun) {
  std::map<std::string, std::vector<CrsControllingPerson>> out;
  db::PoolPtr main = dbMain();
  if (!main || ctx.Done()) return out;
  try {
    db::ResultSet rs = main->Query(std::string("SELECT ") + kPersonColumns +
                                       " FROM rovalt_crs_controlling_person WHERE tahun_data = ?",
                                   {tahun});
    for (db::Row& row : rs.rows) {
      // Columns 0 and 4 are `id` and `no_rekening`: without the first the record is unreadable,
      // without the second it has no account to be filed under.
      if (!row[0] || !row[4]) continue;
      CrsControllingPerson p = ReadPerson(row);
      out[p.no_rekening].push_back(std::move(p));
    }
  } catch (const std::exception&) {
  }
  return out;
}

namespace {

// The domestic record's columns with the addresses that may be NULL read as "".
std::string DomestikColumns() {
  // Each name is wrapped where it stands, so the column positions RowReader depends on do not
  // move. All three names must occur in the record's list: for a missing one `find` returns npos
  // and `replace` throws std::out_of_range.
  std::string cols = Columns<CrsDomestikItem>();
  for (const char* c : {"alamat_dom_pemegang_rek", "alamat_usaha_pemegang_rek",
                        "alamat_korespondensi_pemegang_rek"}) {
    const std::string name(c);
    cols.replace(cols.find(name), name.size(), "IFNULL(" + name + ", '')");
  }
  return cols;
}

}  // namespace

std::vector<CrsDomestikItem> CrsService::ListDomestik(const Context& ctx,
                                                      const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  auto persons = loadControllingPersonMap(ctx, tahun);
  // Checked after the persons are loaded, because that step answers a done context with an empty
  // map and raises nothing itself.
  ctx.Check();
  // Equal balances by id: the list and the files made from it agree on every tie.
  db::ResultSet rs = main->Query("SELECT " + DomestikColumns() +
                                     " FROM rovalt_crs_domestik WHERE tahun_data = ? "
                                     "ORDER BY is_included DESC, saldo_atau_nilai DESC, id",
                                 {tahun});
  std::vector<CrsDomestikItem> out;
  out.reserve(rs.rows.size());
  std::unordered_map<std::string, int64_t> total_sen;
  // Index 12 is `saldo_atau_nilai`, counting `id` as 0; a column put before it in `VisitColumns`
  // shifts this index.
  for (db::Row& row : rs.rows) {
    // Summed in cents: the totals order the list and must compare exactly.
    const int64_t sen = parseSen(row[12].value_or("0"));
    CrsDomestikItem it;
    RowReader rd{row};
    CrsDomestikItem::VisitColumns(it, rd);
    // Swapping with an empty temporary releases the row's cells at once, so the result set shrinks
    // while `out` grows.
    db::Row().swap(row);
    // A row dropped here adds nothing to its customer's total. Rows with `is_included` false do
    // count.
    if (!rd.ok) continue;
    total_sen[it.nomor_cif] += sen;
    if (auto p = persons.find(it.nomor_rekening); p != persons.end()) it.pengendali_entitas = p->second;
    out.push_back(std::move(it));
  }
  // Needs a second pass, as a total is known only after the last row. Accounts of 100.00 and 50.50
  // under one number sum to 15050 cents, and both records get 150.5.
  for (CrsDomestikItem& it : out) it.total_saldo_cif = static_cast<double>(total_sen[it.nomor_cif]) / 100.0;
  // Must follow the totals, which the final order is built on.
  sortDomestik(out);
  return out;
}

// Streams the year's records instead of holding them all; only the persons map is loaded whole,
// before the cursor acquires its connection.
std::unique_ptr<DomestikRows> CrsService::OpenDomestik(const Context& ctx,
                                                       const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  auto rows = std::make_unique<DomestikRows>();
  rows->persons_ = loadControllingPersonMap(ctx, tahun);
  ctx.Check();
  // sortDomestik's order and totals, computed by the server: a customer is its number's exact
  // bytes (the table's collation would merge "c1" with "C1 "), and the total sums in DECIMAL,
  // so it compares to the cent. Equal balances of one customer by id, as ListDomestik.
  const std::string cif = "CAST(nomor_cif AS BINARY)";
  // The customer number stands between total and balance so that customers with equal totals do
  // not mix: with accounts of 60 and 40 against 70 and 30, the balance alone would give 70, 60,
  // 40, 30. `total_cif` comes after the record's own columns, where DomestikRows::Next expects it.
  rows->cursor_ = std::make_unique<db::Conn::Cursor>(
      main->Acquire(),
      "SELECT " + DomestikColumns() + ", SUM(saldo_atau_nilai) OVER (PARTITION BY " + cif +
          ") AS total_cif FROM rovalt_crs_domestik WHERE tahun_data = ? "
          "ORDER BY (is_included = 1) DESC, total_cif DESC, " + cif +
          ", saldo_atau_nilai DESC, id",
      std::vector<db::Value>{tahun});
  return rows;
}

namespace {

// The cursor's next record that can be read (every column of the record in order), then `tail`
// given the reader of the columns after them, and the account's controlling persons attached.
template <class Item, class Tail>
bool NextRecord(db::Conn::Cursor& cursor, db::Row& row,
                const std::map<std::string, std::vector<CrsControllingPerson>>& persons, Item& it,
                Tail&& tail) {
  while (cursor.Next(row)) {
    RowReader rd{row};
    // Starts from an empty record each time. Persons are assigned only when the account has some,
    // so without this reset an account with none would keep those of the previous one.
    it = Item();
    Item::VisitColumns(it, rd);
    if (!rd.ok) continue;
    // Runs only for a readable row, with the reader standing just past the record's columns, so
    // `tail` must take the extra columns in SELECT order.
    tail(rd);
    if (auto p = persons.find(it.nomor_rekening); p != persons.end()) {
      it.pengendali_entitas = p->second;
    }
    return true;
  }
  return false;
}

}  // namespace

bool DomestikRows::Next(CrsDomestikItem& it) {
  return NextRecord(*cursor_, row_, persons_, it, [&](RowReader& rd) {
    it.total_saldo_cif = static_cast<double>(parseSen(rd.Next().value_or("0"))) / 100.0;
  });
}

// Writes every listed column, so the record must arrive complete: a member left out of the JSON is
// empty or 0 here and overwrites the stored value. Year, customer number, account number,
// `deviden` and the `ph_` amounts are not written, and neither are the total and the persons.
void CrsService::UpdateDomestikItem(const Context& ctx, const CrsDomestikItem& it) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  std::vector<db::Value> args;
  Values v{args};
  // Twenty-one values in the order of the SET list, then `id` for the WHERE. An amount out of
  // range throws here, before the statement is sent.
  v(it.jenis_data); v(it.identitas_unik_koreksi); v(it.sts_rekening);
  v(it.jenis_pemegang_rekening); v(it.saldo_atau_nilai); v(it.akumulasi_debit);
  v(it.akumulasi_kredit); v(it.bunga); v(it.nama_pemegang_rek); v(it.id_pemegang_rek);
  v(it.tin_pemegang_rek); v(it.paspor_pemegang_rek); v(it.nib); v(it.akta_pemegang_rek);
  v(it.kewarganegaraan_pemegang_rek); v(it.tempat_lahir_pemegang_rek);
  v(it.tgl_lahir_pemegang_rek); v(it.alamat_dom_pemegang_rek); v(it.alamat_usaha_pemegang_rek);
  v(it.alamat_korespondensi); v(it.is_included); v(it.id);
  main->Exec(
      "UPDATE rovalt_crs_domestik SET jenis_data = ?, identitas_unik_koreksi = ?, "
      "sts_rekening = ?, jenis_pemegang_rekening = ?, saldo_atau_nilai = ?, akumulasi_debit = ?, "
      "akumulasi_kredit = ?, bunga = ?, nama_pemegang_rek = ?, id_pemegang_rek = ?, "
      "tin_pemegang_rek = ?, paspor_pemegang_rek = ?, nib = ?, akta_pemegang_rek = ?, "
      "kewarganegaraan_pemegang_rek = ?, tempat_lahir_pemegang_rek = ?, "
      "tgl_lahir_pemegang_rek = ?, alamat_dom_pemegang_rek = ?, alamat_usaha_pemegang_rek = ?, "
      "alamat_korespondensi_pemegang_rek = ?, is_included = ? WHERE id = ?",
      args);
}

std::vector<CrsInternasionalItem> CrsService::ListInternasional(const Context& ctx,
                                                                const std::string& tahun) {
  std::unique_ptr<InternasionalRows> rows = OpenInternasional(ctx, tahun);
  std::vector<CrsInternasionalItem> out;
  // Reused after being moved from, which works because NextRecord assigns a fresh record before
  // filling it.
  CrsInternasionalItem it;
  while (rows->Next(it)) out.push_back(std::move(it));
  return out;
}

std::unique_ptr<InternasionalRows> CrsService::OpenInternasional(const Context& ctx,
                                                                 const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  auto rows = std::make_unique<InternasionalRows>();
  rows->persons_ = loadControllingPersonMap(ctx, tahun);
  ctx.Check();
  std::string cols = Columns<CrsInternasionalItem>();
  // The commas on both sides match the whole column name and nothing longer; 9 is the length of ",
  // alamat,". The column must therefore stay neither first nor last in the list.
  cols.replace(cols.find(", alamat,"), 9, ", IFNULL(alamat, ''),");
  // The two amounts are selected a second time as text, after the record's columns, so
  // InternasionalRows::Next can keep them as the server wrote them, beside the floats in the
  // record.
  rows->cursor_ = std::make_unique<db::Conn::Cursor>(
      main->Acquire(),
      "SELECT " + cols +
          ", CAST(saldo_atau_nilai AS CHAR), CAST(bunga AS CHAR) FROM rovalt_crs_internasional "
          "WHERE tahun_data = ? ORDER BY saldo_atau_nilai DESC",
      std::vector<db::Value>{tahun});
  return rows;
}

bool InternasionalRows::Next(CrsInternasionalItem& it) {
  return NextRecord(*cursor_, row_, persons_, it, [&](RowReader& rd) {
    std::optional<std::string>& saldo = rd.Next();
    std::optional<std::string>& bunga = rd.Next();
    // Either both texts are kept or both are empty: one NULL clears the pair. Moving the string
    // out leaves the optional engaged, so the same test still holds for the next line. The texts
    // belong to the record just returned and are replaced by the next call.
    saldo_ = saldo && bunga ? std::move(*saldo) : std::string();
    bunga_ = saldo && bunga ? std::move(*bunga) : std::string();
  });
}

void CrsService::UpdateInternasionalItem(const Context& ctx, const CrsInternasionalItem& it) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  std::vector<db::Value> args;
  Values v{args};
  // Twenty-two values in SET order, then `id`. As with the domestic record, all of these columns
  // are overwritten.
  v(it.account_type); v(it.closed_account); v(it.dormant_account); v(it.res_country_code);
  v(it.tin); v(it.tin_issued_by); v(it.nama_pemegang_rek); v(it.nama_depan);
  v(it.nama_belakang); v(it.tempat_lahir); v(it.tgl_lahir); v(it.alamat); v(it.kota);
  v(it.country_code); v(it.self_cert_holder); v(it.dd_procedure); v(it.is_joint_account);
  v(it.joint_account_count); v(it.saldo_atau_nilai); v(it.bunga); v(it.acct_holder_type);
  v(it.is_included); v(it.id);
  main->Exec(
      "UPDATE rovalt_crs_internasional SET account_type = ?, closed_account = ?, "
      "dormant_account = ?, res_country_code = ?, tin = ?, tin_issued_by = ?, "
      "nama_pemegang_rek = ?, nama_depan = ?, nama_belakang = ?, tempat_lahir = ?, "
      "tgl_lahir = ?, alamat = ?, kota = ?, country_code = ?, self_cert_holder = ?, "
      "dd_procedure = ?, is_joint_account = ?, joint_account_count = ?, saldo_atau_nilai = ?, "
      "bunga = ?, acct_holder_type = ?, is_included = ? WHERE id = ?",
      args);
}

void CrsService::SaveControllingPerson(const Context& ctx, const CrsControllingPerson& p) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  // Shared by both statements below, so the eleven columns must keep this order in the UPDATE and
  // in the INSERT.
  const std::vector<db::Value> details = {
      p.nama_cp,    p.kode_negara_cp,     p.tempat_lahir_cp,         p.tgl_lahir_cp,
      p.npwp_tin_cp, p.nik_cp,            p.pasport_cp,              p.alamat_domisili_cp,
      p.alamat_korespondensi_cp,          p.self_cert_cp,            p.role_cp};
  // A positive id changes an existing person and leaves its year, customer and account as they
  // are; zero or less inserts a new one.
  if (p.id > 0) {
    std::vector<db::Value> args = details;
    args.emplace_back(p.id);
    main->Exec(
        "UPDATE rovalt_crs_controlling_person SET nama_cp = ?, kode_negara_cp = ?, "
        "tempat_lahir_cp = ?, tgl_lahir_cp = ?, npwp_tin_cp = ?, nik_cp = ?, pasport_cp = ?, "
        "alamat_domisili_cp = ?, alamat_korespondensi_cp = ?, self_cert_cp = ?, role_cp = ? "
        "WHERE id = ?",
        args);
    return;
  }
  // Four identifying values plus the eleven details make the fifteen placeholders. `no_rekening`
  // is what later ties the person to an account in the listings.
  std::vector<db::Value> args = {p.tahun_data, p.identitas_unik, p.cif, p.no_rekening};
  args.insert(args.end(), details.begin(), details.end());
  main->Exec(
      "INSERT INTO rovalt_crs_controlling_person (tahun_data, identitas_unik, cif, no_rekening, "
      "nama_cp, kode_negara_cp, tempat_lahir_cp, tgl_lahir_cp, npwp_tin_cp, nik_cp, pasport_cp, "
      "alamat_domisili_cp, alamat_korespondensi_cp, self_cert_cp, role_cp) "
      "VALUES (" + db::Placeholders(15) + ")",
      args);
}

void CrsService::DeleteControllingPerson(const Context& ctx, int64_t id) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  main->Exec("DELETE FROM rovalt_crs_controlling_person WHERE id = ?", {id});
}

std::vector<CrsNasabahExt> CrsService::ListNasabahExt(const Context& ctx) {
  std::vector<CrsNasabahExt> out;
  for (auto& [_, e] : loadNasabahExtMap(ctx)) out.push_back(std::move(e));
  // Compares the numbers as text, so "10" comes before "9".
  std::sort(out.begin(), out.end(),
            [](const CrsNasabahExt& a, const CrsNasabahExt& b) { return a.cif < b.cif; });
  return out;
}

void CrsService::SaveNasabahExt(const Context& ctx, const CrsNasabahExt& e) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  // REPLACE removes a row that collides on a unique key and inserts this one whole, so empty
  // fields replace earlier values instead of keeping them.
  main->Exec(
      "REPLACE INTO rovalt_crs_nasabah_ext (cif, nama_nasabah, valid_self_cert, dd_procedure, "
      "is_foreign_tax_resident, negara_domisili_pajak, tin_asing, nib, no_akta, is_pasif_nfe, "
      "keterangan) VALUES (" + db::Placeholders(11) + ")",
      {Trim(e.cif), Trim(e.nama_nasabah), e.valid_self_cert, e.dd_procedure,
       int64_t(e.is_foreign_tax_resident ? 1 : 0), utils::Upper(utils::TrimSpace(e.negara_domisili_pajak)),
       Trim(e.tin_asing), Trim(e.nib), Trim(e.no_akta), int64_t(e.is_pasif_nfe ? 1 : 0),
       e.keterangan});
}

void CrsService::DeleteNasabahExt(const Context& ctx, const std::string& cif) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  main->Exec("DELETE FROM rovalt_crs_nasabah_ext WHERE cif = ?", {cif});
}

std::vector<NasabahLookup> CrsService::LookupNasabahByCIF(const Context& ctx,
                                                          const std::string& q) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  // A blank query becomes "%%", which matches any text that is not NULL, and so returns up to 20
  // customers.
  const std::string pattern = utils::Cat({"%", Trim(q), "%"});
  db::ResultSet rs = main->Query(
      "SELECT nasabah_id, nama_nasabah, no_id, alamat FROM " +
          db::QuoteIdent(DbMainName(), "nasabah") +
          " WHERE nasabah_id LIKE ? OR nama_nasabah LIKE ? OR no_id LIKE ? LIMIT 20",
      {pattern, pattern, pattern});
  std::vector<NasabahLookup> out;
  for (const db::Row& row : rs.rows) {
    // NULL reads as "". The indexes follow the SELECT, and the braces below fill NasabahLookup in
    // its declared field order, so all three must change together.
    auto t = [&](size_t i) { return row[i] ? Trim(*row[i]) : std::string(); };
    out.push_back({t(0), t(1), t(2), t(3)});
  }
  return out;
}

}  // namespace rovalt::crs
