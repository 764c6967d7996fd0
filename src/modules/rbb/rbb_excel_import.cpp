// Reads a workbook back into a report: the workbook the export wrote ("RBB.0310" sheets with
// "Kolom N" markers) or one laid out like the regulator's template (sheets named by the form
// code, a header row of labels). Cells are read as stored, so amounts keep their fractions.
//
// Every form of the workbook is written in one transaction: a value the database refuses rolls
// the whole import back and names the form and the sheet row, so a plan is never left half
// replaced. Keyed forms change only the columns the sheet carries; the others are replaced.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "modules/rbb/rbb_exchange.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_values.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"
#include "pkg/utils/cat.h"

namespace rovalt::rbb {
namespace {

using utils::EqualFold;
using utils::TrimSpace;
using utils::Upper;

constexpr size_t kChunk = 200;  // records per set statement

// Used twice: to pick the six updatable columns, and to decide that a blank later-year projection
// becomes NULL and not 0.
bool IsFutureForm(std::string_view form) {
  return form == "0310" || form == "0320" || form == "0330" || form == "0400";
}

// The keyed forms and the columns an import may change in them.
const std::vector<std::string>* UpdateColumns(std::string_view form) {
  // The lists are static, so the returned pointer stays valid for the whole run. A nullptr means
  // the form is not keyed, and the caller then replaces its rows.
  static const std::vector<std::string> six = {"saldo_nov",    "proyeksi_des_prev",
                                               "proyeksi_jun", "proyeksi_des",
                                               "proyeksi_des_next1", "proyeksi_des_next2"};
  static const std::vector<std::string> c0620 = {"baki_debet_nov", "baki_debet_des_prev",
                                                 "proyeksi_jun", "proyeksi_des"};
  static const std::vector<std::string> c0630 = {"baki_debet_nov",     "baki_debet_nov_persen",
                                                 "baki_debet_des_prev", "proyeksi_jun",
                                                 "proyeksi_des",       "proyeksi_des_persen"};
  if (IsFutureForm(form)) return &six;
  if (form == "0620") return &c0620;
  if (form == "0630") return &c0630;
  return nullptr;
}

// A row may hold fewer cells than the header row did, so an index past its end reads as empty.
std::string CellText(const std::vector<std::string>& cells, size_t i) {
  return i < cells.size() ? std::string(TrimSpace(cells[i])) : std::string();
}

db::Value Bound(const ImportCell& c) {
  switch (c.kind) {
    case ImportCell::Kind::kText: return c.text;
    case ImportCell::Kind::kInt: return c.i;
    case ImportCell::Kind::kFloat: return c.f;
    case ImportCell::Kind::kNull: break;
  }
  return db::Null{};
}

// A missing cell and a NULL both become "<nil>", and callers must turn that back into an empty
// text before storing it, as KeySandi and the narrative insert do.
std::string Textual(const ImportRecord& r, const std::string& col) {
  auto it = r.cells.find(col);
  if (it == r.cells.end() || it->second.kind == ImportCell::Kind::kNull) return "<nil>";
  if (it->second.kind == ImportCell::Kind::kText) return it->second.text;
  return it->second.kind == ImportCell::Kind::kInt ? std::to_string(it->second.i)
                                                   : std::to_string(it->second.f);
}

// The key that matches a sheet record to a table row. An empty result means the record has no key,
// and callers leave such records out.
std::string KeySandi(const ImportRecord& r) {
  std::string s(TrimSpace(Textual(r, "sandi")));
  return s == "<nil>" ? "" : s;
}

// A value the database refuses, said in the staff's words; any other failure keeps its cause.
std::string Cause(const db::DbError& e) {
  const std::string m = e.what();
  std::string column;
  // Takes the text between the first two single quotes: "Data too long for column 'uraian' at row
  // 1" yields uraian.
  if (const size_t a = m.find('\''); a != std::string::npos)
    if (const size_t b = m.find('\'', a + 1); b != std::string::npos) column = m.substr(a + 1, b - a - 1);
  // These are MySQL server error numbers: 1406 data too long, 1264 out of range, 1366 incorrect
  // value, 1265 data truncated, 1048 column cannot be null.
  switch (e.code()) {
    case 1406: return "nilai kolom " + column + " terlalu panjang";
    case 1264: return "nilai kolom " + column + " di luar batas";
    case 1366:
    case 1265: return "nilai kolom " + column + " tidak valid";
    case 1048: return "kolom " + column + " wajib diisi";
    default: return "kesalahan database: " + m;
  }
}

// Carries the refused sheet row from the write helpers up to ImportExcelWithMeta, which adds the
// form code. It is not a DbError, so the handlers in between let it pass.
struct RowFailure {
  uint32_t row;
  std::string cause;
};

// A set statement over `records` failed: run them one by one (the failed work is rolled back
// with the transaction anyway) to name the sheet row the database refuses.
[[noreturn]] void Pinpoint(db::Conn& conn, const std::vector<const ImportRecord*>& records,
                           const std::function<void(db::Conn&, const ImportRecord&)>& one,
                           const db::DbError& first) {
  for (const ImportRecord* r : records) {
    try {
      one(conn, *r);
    } catch (const db::DbError& e) {
      throw RowFailure{r->sheet_row, Cause(e)};
    }
  }
  // Reached when each record goes through alone although the set failed. The first row of the
  // chunk is then named, with the error of the set statement, so the function still never returns.
  throw RowFailure{records.empty() ? 0 : records.front()->sheet_row, Cause(first)};
}

// Runs `many` over chunks of `records`, naming the refused row on failure.
void Chunked(db::Conn& conn, const std::vector<const ImportRecord*>& records,
             const std::function<void(db::Conn&, const std::vector<const ImportRecord*>&)>& many) {
  // With 450 records the chunks hold 200, 200 and 50. The std::min stops the last one at the end
  // of the list.
  for (size_t at = 0; at < records.size(); at += kChunk) {
    const std::vector<const ImportRecord*> part(
        records.begin() + at, records.begin() + std::min(records.size(), at + kChunk));
    try {
      many(conn, part);
    } catch (const db::DbError& e) {
      // The same callback is run again with a single record, so the retry builds the same kind of
      // statement as the one that failed.
      Pinpoint(conn, part, [&](db::Conn& c, const ImportRecord& r) { many(c, {&r}); }, e);
    }
  }
}

// Changes existing rows only and inserts none. A sandi the table does not have matches no row, and
// the table's other rows and columns stay as they are.
int64_t PersistUpdate(db::Conn& conn, const std::string& table, const FormMeta& form,
                      const std::vector<std::string>& allowed, const SheetImportData& data) {
  std::vector<std::string> cols;
  // Only columns that are both allowed and found in the sheet's header are set. A column the sheet
  // lacks therefore keeps its stored values and is not overwritten with NULL.
  for (const std::string& c : allowed)
    if (std::find(data.mapped.begin(), data.mapped.end(), c) != data.mapped.end()) cols.push_back(c);
  std::vector<const ImportRecord*> keyed;
  for (const ImportRecord& r : data.records)
    if (!KeySandi(r).empty()) keyed.push_back(&r);
  if (keyed.empty()) return 0;

  std::set<std::string> present;
  // Trimmed in SQL because KeySandi trims the sheet's side; the count below compares the two.
  for (const auto& row : conn.Query("SELECT TRIM(sandi) FROM " + table).rows)
    if (row[0]) present.insert(*row[0]);
  if (!cols.empty())
    Chunked(conn, keyed, [&](db::Conn& c, const std::vector<const ImportRecord*>& part) {
      // One statement updates the whole chunk, with a CASE per column that picks the value by
      // sandi. If a sandi comes twice in the chunk, CASE takes the first match.
      std::string sql = "UPDATE " + table + " SET ";
      std::vector<db::Value> args;
      // The arguments must follow the order of the placeholders: for each column the pairs of
      // sandi and value, then the keys of the IN list. Two columns and three records make 12 + 3 =
      // 15 arguments.
      for (size_t k = 0; k < cols.size(); ++k) {
        const std::string q = db::QuoteIdent(cols[k]);
        sql += (k ? ", " : "") + q + " = CASE TRIM(sandi)";
        for (const ImportRecord* r : part) {
          sql += " WHEN ? THEN ?";
          args.emplace_back(KeySandi(*r));
          auto it = r->cells.find(cols[k]);
          args.push_back(it == r->cells.end() ? db::Value(db::Null{}) : Bound(it->second));
        }
        // The ELSE gives the column its own value back, since a CASE without a match would
        // otherwise yield NULL.
        sql += " ELSE " + q + " END";
      }
      sql += " WHERE TRIM(sandi) IN (" + db::Placeholders(part.size()) + ")";
      for (const ImportRecord* r : part) args.emplace_back(KeySandi(*r));
      c.Exec(sql, args);
    });
  // Forms 0620 and 0630 report every keyed record of the sheet. The other keyed forms count only
  // records whose sandi was in the table, so 10 records with 8 known keys count as 8.
  if (form.code == "0620" || form.code == "0630") return static_cast<int64_t>(keyed.size());
  int64_t n = 0;
  for (const ImportRecord* r : keyed) n += present.count(KeySandi(*r)) ? 1 : 0;
  return n;
}

// Builds multi-row inserts with the cells in the order of cols. The value callback decides what a
// missing cell becomes, so each caller sets its own defaults.
void InsertRows(db::Conn& conn, const std::string& table, const std::vector<std::string>& cols,
                const std::vector<const ImportRecord*>& records,
                const std::function<db::Value(const ImportRecord&, const std::string&)>& value) {
  std::string head = "INSERT INTO " + table + " (";
  for (size_t k = 0; k < cols.size(); ++k) head += (k ? ", " : "") + db::QuoteIdent(cols[k]);
  head += ") VALUES ";
  const std::string one = utils::Cat({"(", db::Placeholders(cols.size()), ")"});
  Chunked(conn, records, [&](db::Conn& c, const std::vector<const ImportRecord*>& part) {
    std::string sql = head;
    std::vector<db::Value> args;
    for (size_t i = 0; i < part.size(); ++i) {
      sql += (i ? ", " : "") + one;
      for (const std::string& col : cols) args.push_back(value(*part[i], col));
    }
    c.Exec(sql, args);
  });
}

int64_t PersistReplace(db::Conn& conn, const std::string& table, const FormMeta& form,
                       std::string_view kode, const SheetImportData& data) {
  // A sheet without detail rows returns before the DELETE, so an empty sheet leaves the stored
  // rows alone.
  if (data.records.empty()) return 0;
  std::vector<const ImportRecord*> records;
  if (form.is_narrative) {
    for (const ImportRecord& r : data.records)
      if (!KeySandi(r).empty()) records.push_back(&r);
  } else {
    for (const ImportRecord& r : data.records) records.push_back(&r);
  }
  // Runs on the import's transaction connection, so the old rows come back if a later insert
  // fails.
  conn.Exec("DELETE FROM " + table);
  if (form.is_narrative) {
    InsertRows(conn, table, {"flag_detail", "sandi", "uraian"}, records,
               [](const ImportRecord& r, const std::string& col) -> db::Value {
                 if (col == "flag_detail") return db::V("D01");
                 if (col == "sandi") return KeySandi(r);
                 const std::string u(TrimSpace(Textual(r, "uraian")));
                 return u == "<nil>" ? std::string() : u;
               });
    std::set<std::string> given;
    for (const ImportRecord* r : records) given.insert(KeySandi(*r));
    std::vector<db::Value> args;
    std::string sql;
    // Every catalogue sandi the sheet did not give is added with an empty text, so the form keeps
    // its full list. With 5 in the catalogue and 3 of them in the sheet, 2 blanks are added and
    // the returned count is 3.
    for (const NarrativeSandiMeta& item : getNarrativeMetaSlice(kode, form.code)) {
      if (given.count(item.sandi)) continue;
      sql += sql.empty() ? "(?, ?, ?)" : ", (?, ?, ?)";
      args.insert(args.end(), {db::V("D01"), item.sandi, std::string()});
    }
    if (!sql.empty())
      conn.Exec("INSERT INTO " + table + " (flag_detail, sandi, uraian) VALUES " + sql, args);
    return static_cast<int64_t>(records.size());
  }
  // All text-file columns are inserted, even those the sheet lacks: numeric ones then get 0 and
  // the rest an empty string.
  InsertRows(conn, table, form.txt_cols, records,
             [](const ImportRecord& r, const std::string& col) -> db::Value {
               auto it = r.cells.find(col);
               if (it != r.cells.end()) return Bound(it->second);
               if (isNumericColumn(col)) return int64_t{0};
               return std::string();
             });
  return static_cast<int64_t>(records.size());
}

void SaveFooters(db::Conn& conn, const std::string& table, const FormMeta& form,
                 const SheetImportData& data) {
  const auto put = [&](const char* flag, const std::string& text) {
    // A blank footer in the sheet clears a stored one but adds no empty row.
    if (text.empty()) {
      conn.Exec("UPDATE " + table + " SET alasan = '' WHERE kode_form = ? AND flag_footer = ?",
                {form.code, db::V(flag)});
      return;
    }
    // The update branch needs a unique key that covers the form and flag; without one, each import
    // would add another row.
    conn.Exec("INSERT INTO " + table +
                  " (kode_form, flag_footer, alasan) VALUES (?, ?, ?) ON DUPLICATE KEY UPDATE "
                  "alasan = VALUES(alasan)",
              {form.code, db::V(flag), text});
  };
  if (data.has_f01) put("F01", data.f01);
  if (data.has_f02) put("F02", data.f02);
}

}  // namespace

// Asks in order the caller's code, the register and the sheet names, and takes the first valid
// answer. The service may be null, in which case the register is skipped.
std::string detectImportKodeLaporan(RbbService* svc, const Context& ctx, std::string_view prefix,
                                    std::string_view kode, const std::vector<std::string>& sheets) {
  const std::string given = Upper(TrimSpace(kode));
  if (given == kKodeRbb || given == kKodeReb) return given;
  if (svc && svc->Pool()) {
    try {
      if (auto report = svc->FindReport(ctx, prefix, "")) {
        const std::string k = Upper(TrimSpace(report->kode_laporan));
        if (k == kKodeRbb || k == kKodeReb) return k;
      }
    } catch (const std::exception&) {
      // An unreadable register leaves the sheets to tell.
    }
  }
  bool plan = false, real = false;
  for (const std::string& s : sheets) {
    const std::string n = Upper(TrimSpace(s));
    plan = plan || n == "RBB.0310" || n == "0310";
    real = real || n == "REB.0200" || n == "REB.0210" || n == "0200" || n == "0210";
  }
  // A plan sheet outweighs a realisation sheet: a workbook with both RBB.0310 and REB.0200 is read
  // as a plan, and so is one with neither.
  return std::string(real && !plan ? kKodeReb : kKodeRbb);
}

// The whole list is searched for the closest form of the name before a looser one is tried, so
// "RBB.0310" wins over "0310" even when it comes later. The name is returned as the workbook
// spells it, because the caller looks up its index by that text.
std::string findMatchingExcelSheet(const std::vector<std::string>& sheets,
                                   std::string_view form_code, bool realisasi) {
  const std::string code = Upper(TrimSpace(form_code));
  const std::string own = (realisasi ? "REB." : "RBB.") + code;
  for (const std::string& s : sheets)
    if (Upper(TrimSpace(s)) == own) return s;
  for (const std::string& s : sheets)
    if (Upper(TrimSpace(s)) == code) return s;
  const std::string form = "FORM " + code;
  for (const std::string& s : sheets) {
    const std::string n = Upper(TrimSpace(s));
    if (n == "DAFTAR FORM" || n == "CONTOHPENAMAANFILE" || n == "HEADER" || n == "REFERENSI")
      continue;
    // The code must be followed by a space or a dash, so "Form 0310 - Neraca" matches while "Form
    // 03101" does not match code 0310.
    if (n == form || n.rfind(form + " ", 0) == 0 || n.rfind(form + "-", 0) == 0 ||
        n.rfind(code + " ", 0) == 0)
      return s;
  }
  return "";
}

// Called row by row until it returns true; after that the column map is fixed and further calls
// change nothing. The flag chooses between "Kolom N" markers and the form's own labels.
bool SheetExtractor::FindHeader(const std::vector<std::string>& cells, bool labels) {
  if (!map_.empty()) return true;
  std::map<size_t, std::string> cand;
  int flag = -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string t(TrimSpace(cells[i]));
    if (t.empty()) continue;
    if (!labels) {
      // Anything from a tilde on is dropped before the marker is read, so "Kolom 3~x" counts as
      // "kolom 3".
      if (const size_t tilde = t.find('~'); tilde != std::string::npos && tilde > 0)
        t = std::string(TrimSpace(t.substr(0, tilde)));
      t = utils::Lower(t);
      if (t.rfind("kolom ", 0) != 0) continue;
      const std::string rest(TrimSpace(t.substr(6)));
      // At most four digits are accepted, so std::stoul cannot throw or overflow here.
      if (rest.empty() || rest.size() > 4 ||
          rest.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const size_t n = std::stoul(rest);
      if (n < 1 || n > form_.txt_cols.size()) continue;
      // Markers count from 1 and the list from 0: "Kolom 2" takes txt_cols[1].
      cand[i] = form_.txt_cols[n - 1];
      if (EqualFold(cand[i], "flag_detail")) flag = static_cast<int>(i);
    } else {
      for (size_t k = 0; k < form_.columns.size() && k < form_.labels.size(); ++k) {
        if (!EqualFold(TrimSpace(form_.labels[k]), t)) continue;
        if (!EqualFold(form_.columns[k], "id")) {
          cand[i] = form_.columns[k];
          if (EqualFold(cand[i], "flag_detail")) flag = static_cast<int>(i);
        }
        break;
      }
    }
  }
  // A single match may be chance, so two are required. Markers must also include the flag_detail
  // column; labels need not, as Row can find the flag column from the first D01 cell.
  if (cand.size() < 2 || (!labels && flag < 0)) return false;
  map_ = std::move(cand);
  flag_col_ = flag;
  // Names are stored in lower case to match the lists in UpdateColumns. The flag column is left
  // out because it marks rows and is not data to update.
  for (const auto& [col, name] : map_)
    if (!EqualFold(name, "flag_detail")) data_.mapped.push_back(utils::Lower(name));
  return true;
}

// Sorts a row into footer heading, footer text or detail, and tests in that order. Everything
// else, such as titles and headers, is ignored, so the caller can pass in the whole sheet from the
// top.
void SheetExtractor::Row(uint32_t number, const std::vector<std::string>& cells) {
  bool has_flag_footer = false;
  int isian = -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string t = utils::Lower(TrimSpace(cells[i]));
    if (t == "flag footer") has_flag_footer = true;
    if (t == "isian") isian = static_cast<int>(i);
  }
  if (has_flag_footer && isian >= 0) {
    // Remembered for the footer rows that follow; this is the "Isian" heading the export writes in
    // its fourth column.
    isian_col_ = isian;
    return;
  }
  const std::string first = Upper(CellText(cells, 0));
  if (first.rfind("FLAG FOOTER", 0) == 0 && first.find("F01") != std::string::npos) {
    data_.has_f01 = true;
    data_.f01 = CellText(cells, 1);
    return;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string t = Upper(TrimSpace(cells[i]));
    if (t != "F01" && t != "F02") continue;
    std::string text;
    // Without an "Isian" heading the last cell holds the text, but only if at least two cells
    // follow the flag. F01, label, text gives the text; F01, label gives an empty one, which later
    // clears the stored footer.
    if (isian_col_ >= 0)
      text = CellText(cells, static_cast<size_t>(isian_col_));
    else if (cells.size() >= i + 3)
      text = CellText(cells, cells.size() - 1);
    if (t == "F01") {
      data_.has_f01 = true;
      data_.f01 = text;
    } else {
      data_.has_f02 = true;
      data_.f02 = text;
    }
    return;
  }
  bool detail = flag_col_ >= 0 && EqualFold(CellText(cells, static_cast<size_t>(flag_col_)), "D01");
  if (!detail) {
    // When the flag is not in the expected column, a D01 anywhere still makes this a detail row.
    // If no flag column was known, this one is kept for the rows after it.
    for (size_t i = 0; i < cells.size(); ++i)
      if (EqualFold(TrimSpace(cells[i]), "D01")) {
        detail = true;
        if (flag_col_ < 0) flag_col_ = static_cast<int>(i);
        break;
      }
  }
  if (!detail || map_.empty()) return;

  ImportRecord rec;
  rec.sheet_row = number;
  // The flag is set here and not read through the map, so a sheet mapped by labels without that
  // column still stores D01.
  rec.cells["flag_detail"] = {ImportCell::Kind::kText, "D01"};
  for (const auto& [col, raw_name] : map_) {
    const std::string name = utils::Lower(raw_name);
    if (name == "flag_detail") continue;
    const std::string t = CellText(cells, col);
    ImportCell cell;
    if (IsRefCodedColumn(name)) {
      cell = {ImportCell::Kind::kText, StripRefCode(t)};
    } else if (isNumericColumn(name)) {
      const auto n = parseImportNumber(t);
      if (!n) {
        // Blank and unreadable amounts become 0, except the two later-year projections. The export
        // leaves those blank when the capital does not call for them, and NULL keeps "not given"
        // apart from a planned 0.
        if (IsFutureForm(form_.code) &&
            (name == "proyeksi_des_next1" || name == "proyeksi_des_next2"))
          cell.kind = ImportCell::Kind::kNull;
        else
          cell = {ImportCell::Kind::kFloat, "", 0, 0.0};
      } else if (isIntegerNumericColumn(name)) {
        // The same rounding the export applies to integer columns, so such a figure does not
        // change on its way through a workbook.
        cell = {ImportCell::Kind::kInt, "", static_cast<int64_t>(RoundHalfAway(*n)), 0};
      } else {
        cell = {ImportCell::Kind::kFloat, "", 0, *n};
      }
    } else {
      cell = {ImportCell::Kind::kText, t};
    }
    rec.cells[name] = cell;
  }
  if (form_.code == "1000") {
    // Done after all cells are read, since the office kind may stand to the right of the parent
    // office.
    const std::string kind = StripRefCode(Textual(rec, "jaringan_kantor"));
    if (kind != "21" && kind != "23" && kind != "26")
      rec.cells["kantor_induk"] = {ImportCell::Kind::kText, ""};
  }
  if (form_.is_narrative && KeySandi(rec).empty()) return;
  data_.records.push_back(std::move(rec));
}

// Works in three stages: read every sheet into memory, bring the tables up to date, then write all
// forms in one transaction. An unreadable sheet therefore stops the import before any form's rows
// are touched.
ImportResult ImportExcelWithMeta(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view kode, std::string_view bytes) {
  if (prefix.empty()) throw InvalidInput("prefixTable wajib disertakan untuk impor Excel");
  CheckPrefix(prefix);
  // The size is checked before the bytes are parsed, so an oversized upload costs no unpacking.
  if (bytes.size() > kMaxWorkbookBytes) throw InvalidInput(kWorkbookTooLarge);
  if (!svc.Pool()) throw Error("koneksi database belum siap");
  std::unique_ptr<utils::XlsxReader> reader;
  try {
    reader = std::make_unique<utils::XlsxReader>(bytes);
  } catch (const utils::WorkbookTooLarge&) {
    // Passed on unchanged so that the caller can tell a workbook that is too large from one that
    // is damaged.
    throw;
  } catch (const std::exception& e) {
    throw Error(std::string("gagal membaca file Excel: ") + e.what());
  }
  const std::vector<std::string>& names = reader->SheetNames();
  ImportResult out;
  out.kode_laporan = detectImportKodeLaporan(&svc, ctx, prefix, kode, names);
  const bool reb = IsRebCode(out.kode_laporan);
  // A report made before some of its forms existed gets their tables; an existing report is not
  // set up again (that would reseed its narrative rows).
  const std::string rep = svc.GetDbNamePelaporan();
  for (const FormMeta& form : FormsFor(out.kode_laporan))
    if (!svc.tableExists(ctx, rep, ReportTableName(prefix, form.table_name))) {
      duplicateDataToTables(svc, ctx, out.kode_laporan, prefix, "");
      break;
    }

  // Holds a pointer to the form, not a copy, so the list from FormsFor has to stay alive until the
  // writes are done.
  struct Planned {
    const FormMeta* form;
    SheetImportData data;
  };
  std::vector<Planned> planned;
  for (const FormMeta& form : FormsFor(out.kode_laporan)) {
    if (form.is_pdf) continue;
    const std::string sheet = findMatchingExcelSheet(names, form.code, reb);
    if (sheet.empty()) continue;
    const size_t index =
        static_cast<size_t>(std::find(names.begin(), names.end(), sheet) - names.begin());
    SheetExtractor ex(form);
    bool any = false;
    try {
      // The sheet is read up to three times: for markers, for labels if no markers were found, and
      // then for the data. Returning false ends a pass as soon as the header is known.
      reader->ReadRows(index, [&](uint32_t, const std::vector<std::string>& cells) {
        any = true;
        return !ex.FindHeader(cells, false);
      });
      // A sheet without any rows is not planned, so it gets no entry in the counts and its table
      // is left alone.
      if (!any) continue;
      if (!ex.has_header())
        reader->ReadRows(index, [&](uint32_t, const std::vector<std::string>& cells) {
          return !ex.FindHeader(cells, true);
        });
      reader->ReadRows(index, [&](uint32_t n, const std::vector<std::string>& cells) {
        ex.Row(n, cells);
        return true;
      });
    } catch (const utils::WorkbookTooLarge&) {
      throw;
    } catch (const std::exception& e) {
      throw InvalidInput("gagal membaca sheet " + sheet + ": " + e.what());
    }
    planned.push_back({&form, ex.Take()});
  }

  // Comes before the transaction because a MySQL DDL statement commits implicitly and would break
  // the all-or-nothing write.
  for (const Planned& p : planned)
    svc.ensureTableSchema(ctx, rep, ReportTableName(prefix, p.form->table_name), p.form->table_name);
  const bool footers = !reb && svc.tableExists(ctx, rep, ReportTableName(prefix, "rbb_footer"));

  db::Conn conn = svc.Pool()->Acquire();
  // Declared after conn, so it is destroyed first and can still reach the connection when an
  // exception leaves this function.
  db::Tx tx(conn);
  for (const Planned& p : planned) {
    const FormMeta& form = *p.form;
    const std::string table = FormTable(rep, prefix, form.code, out.kode_laporan);
    try {
      const auto* update = UpdateColumns(form.code);
      out.counts[form.code] = update ? PersistUpdate(conn, table, form, *update, p.data)
                                     : PersistReplace(conn, table, form, out.kode_laporan, p.data);
      if (footers && form.has_footer && (p.data.has_f01 || p.data.has_f02))
        SaveFooters(conn, FooterTable(rep, prefix), form, p.data);
    } catch (const RowFailure& f) {
      throw Error("gagal mengimpor Form " + form.code + " baris " + std::to_string(f.row) + ": " +
                  f.cause);
    } catch (const db::DbError& e) {
      // Covers failures that belong to no single sheet row, such as the DELETE, the key query or a
      // footer.
      throw Error("gagal mengimpor Form " + form.code + ": " + Cause(e));
    }
  }
  try {
    tx.Commit();
  } catch (const db::DbError& e) {
    throw Error("gagal menyimpan impor Excel: " + Cause(e));
  }

  // Runs after the commit, so a failed recalculation is only logged and the imported figures stay.
  // Realisation reports skip it, as does a workbook in which no form's sheet was found.
  if (!reb && !out.counts.empty()) {
    const CascadeResult r = RecalculateCascade(svc, ctx, prefix, "IMPORT", out.kode_laporan);
    if (r.error) logger::Get()->warn("hitung ulang setelah impor Excel {} gagal: {}", prefix, *r.error);
  }
  return out;
}

}  // namespace rovalt::rbb
