/*
 * Copies the result of one query into a report table and decides per row what is written.
 * StreamInto reads on one connection, wraps each row in a SourceRow, hands it to a converter and
 * passes the values to a BatchWriter on a second connection inside a transaction.
 * NominativeRules::Convert, DebiusRow and LunasRow are such converters, or the core of one; their
 * values are positional, so their order must match the column list of the insert head. The last
 * functions form and recognise the names of snapshot tables.
 */
#include "modules/slik/pipeline/tableprep_rows.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "modules/slik/pipeline/pipeline_text.h"
#include "pkg/database/cancellable_conn.h"

namespace rovalt::slik::pipeline::tableprep {
namespace {

std::string DateText(const utils::CellDateTime& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// YYYY-MM-DD with digits where digits belong (what a DATE column accepts as written).
bool LooksLikeDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The value of a text made of digits only: "01" gives 1, while an empty text or one other
// character anywhere ("1a") gives 0.
int LeadingNumber(const std::string& s) {
  int n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

SourceRow::Index SourceRow::IndexOf(const std::vector<db::Column>& columns) {
  Index index;
  // When two columns share a name the later one wins, so queries give computed columns their own
  // alias.
  for (size_t i = 0; i < columns.size(); ++i) index[columns[i].name] = i;
  return index;
}

utils::DbValue SourceRow::Get(std::string_view name) const {
  auto it = index_.find(std::string(name));
  // A row with fewer cells than the header has columns also reads as NULL instead of reaching past
  // its end.
  if (it == index_.end() || it->second >= row_.size()) return utils::DbValue::Null();
  return utils::DbValue::FromCell(columns_[it->second], row_[it->second]);
}

std::string SourceRow::Text(std::string_view name) const {
  const utils::DbValue v = Get(name);
  return v.kind == utils::DbValue::Kind::kNull ? "" : Trim(utils::ToString(v));
}

double SourceRow::Number(std::string_view name) const { return utils::ToFloat64(Get(name)); }

int64_t SourceRow::Whole(std::string_view name) const {
  const double d = std::trunc(Number(name));
  // Casting a double outside the int64 range is undefined behaviour, so NaN, infinities and
  // anything beyond 9e18 (the type ends near 9.22e18) become 0 first.
  if (!std::isfinite(d) || d > 9e18 || d < -9e18) return 0;
  return static_cast<int64_t>(d);
}

BatchWriter::BatchWriter(db::Conn& conn, std::string head, size_t width)
    : conn_(conn), head_(std::move(head)), width_(width) {
  full_ = Statement(kBatchRows);
  params_.reserve(kBatchRows * width_);
}

// With width 3 and two rows this gives head_ + "(?,?,?),(?,?,?)"; params_ must hold rows * width_
// values in that same order.
std::string BatchWriter::Statement(size_t rows) const {
  std::string one = "(";
  for (size_t i = 0; i < width_; ++i) one += i ? ",?" : "?";
  one += ")";
  std::string sql = head_;
  sql.reserve(head_.size() + rows * (one.size() + 1));
  for (size_t r = 0; r < rows; ++r) {
    if (r) sql += ',';
    sql += one;
  }
  return sql;
}

// Takes the row's values over, leaving them moved from. Each row must bring exactly width_ values,
// as the placeholders are counted by rows and not by params_.size().
void BatchWriter::Add(std::vector<db::Value>&& row) {
  for (auto& v : row) params_.push_back(std::move(v));
  if (++rows_ == kBatchRows) Flush();
}

void BatchWriter::Flush() {
  if (rows_ == 0) return;
  // Only a short last batch needs a statement of its own. If Exec throws, rows_ and params_ stay
  // filled, so the writer is not to be used further.
  conn_.Exec(rows_ == kBatchRows ? full_ : Statement(rows_), params_);
  params_.clear();
  rows_ = 0;
}

void StreamInto(const Context& ctx, const db::PoolPtr& pool, const std::string& select,
                const std::vector<db::Value>& params, const std::string& insert_head,
                size_t width, const RowConverter& convert, const std::string& read_context,
                const std::string& write_context) {
  ctx.Check();
  const auto wait = ctx.DeadlineWithin(std::chrono::minutes(5));
  // Both bound to the run's stop: a stop cuts the query or the INSERT in flight.
  db::CancellableConn reader(pool, ctx.stop_token(), wait);
  db::CancellableConn writer(pool, ctx.stop_token(), wait);
  std::optional<Error> write_failure;
  {
    db::Tx tx(*writer);
    BatchWriter batch(*writer, insert_head, width);
    std::vector<db::Column> columns;
    SourceRow::Index index;
    std::vector<db::Value> out;
    try {
      reader->Stream(
          select, params,
          [&](const std::vector<db::Column>& c) {
            // Copied because each SourceRow refers to columns and index while the rows stream in,
            // after this callback has returned.
            columns = c;
            index = SourceRow::IndexOf(columns);
          },
          [&](const db::Row& row) {
            // Returning false ends the reading; the ctx.Check() after the stream then turns the
            // stop into an exception before anything is committed.
            if (ctx.Done()) return false;
            out.clear();
            if (!convert(SourceRow(columns, row, index), out)) return true;
            try {
              batch.Add(std::move(out));
            } catch (const std::exception& e) {
              // Caught here and carried out in a variable, so that a failed INSERT is not reported
              // under read_context by the outer handler.
              write_failure = Wrap(write_context, e);
              return false;
            }
            return true;
          });
    } catch (const std::exception& e) {
      // A stop makes the running statement fail too, so the stop is looked at first and reported
      // as such, not as a database error.
      ctx.Check();
      if (write_failure) throw *write_failure;
      throw Wrap(read_context, e);
    }
    if (write_failure) {
      ctx.Check();
      throw *write_failure;
    }
    // Also after the last row: a stopped run commits nothing.
    ctx.Check();
    try {
      // Writes the rest that Add did not: of 1203 rows, two batches of 500 are already out and 203
      // go here. Without it Commit would lose them.
      batch.Flush();
      tx.Commit();
    } catch (const std::exception& e) {
      ctx.Check();
      throw Wrap(write_context, e);
    }
  }
}

std::optional<int> KolekNumber(const std::string& code) {
  std::string u = code;
  std::transform(u.begin(), u.end(), u.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (u == "L") return 1;
  if (u == "DPK") return 2;
  if (u == "KL") return 3;
  if (u == "D") return 4;
  if (u == "M") return 5;
  return std::nullopt;
}

db::Value MacetDate(const std::string& kolektibilitas, const utils::DbValue& value) {
  if (kolektibilitas != "M") return db::Null{};
  switch (value.kind) {
    case utils::DbValue::Kind::kDateTime:
      if (value.dt.IsZero()) return db::Null{};
      return DateText(value.dt);
    case utils::DbValue::Kind::kBytes:
    case utils::DbValue::Kind::kText: {
      // A shorter text such as "2024-1-5" gives NULL; a longer one such as "2024-01-05 00:00:00"
      // is cut to its date.
      if (value.str.size() < 10) return db::Null{};
      const std::string head = value.str.substr(0, 10);
      // A text that is no date would fail the insert and with it the whole table.
      if (head == "0000-00-00" || !LooksLikeDate(head)) return db::Null{};
      return head;
    }
    default:
      return db::Null{};
  }
}

bool NominativeRules::Convert(const SourceRow& row, std::vector<db::Value>& out,
                              RowCounters& counters) const {
  ++counters.read;
  const double balance = row.Number("saldo_nomin");
  const std::string no_rekening = row.Text("no_rekening");
  // Exclusion is tested before the balance rule, so such an account counts as excluded and not as
  // not_positive. With a balance above 0 it is kept even when it is in the set.
  if (balance <= 0 && IsAccountExcluded(exclusion_, no_rekening, row.Text("no_rekening_slik"))) {
    ++counters.excluded;
    return false;
  }
  // Integer division picks the hundreds: type 512 / 100 is 5, type 600 / 100 is 6. flag_pelunasan
  // is read only on the history source, the one whose query selects it.
  const bool kept = balance > 0 || (history_ && balance == 0 &&
                                    row.Whole("type_kredit") / 100 == 5 &&
                                    row.Whole("flag_pelunasan") == 0);
  if (!kept) {
    ++counters.not_positive;
    return false;
  }
  std::string kolek = row.Text("kolektibilitas");
  // Both spellings are written as "DPK", which KolekNumber turns into 2; "DP" itself has no number
  // there.
  if (kolek == "DP") kolek = "DPK";
  const int64_t days_pokok = row.Whole(history_ ? "hari_menunggak_pokok" : "jml_hari_pokok");
  const int64_t days_bunga = row.Whole(history_ ? "hari_menunggak_bunga" : "jml_hari_bunga");
  // The longer of the two arrears, never negative: -3 and 12 give 12, -3 and -1 give 0.
  const int64_t lama = std::max<int64_t>(0, std::max(days_pokok, days_bunga));
  const auto number = KolekNumber(kolek);
  // The order below is that of kNomiColumns in the worker; a value moved or added here has to move
  // there too, along with the width of 17.
  out.reserve(17);
  out.emplace_back(no_rekening);
  out.emplace_back(row.Text("nasabah_id"));
  out.emplace_back(balance);
  out.emplace_back(row.Number("plafond"));
  out.emplace_back(row.Number("tunggakan_pokok"));
  out.emplace_back(row.Number("tunggakan_bunga"));
  out.emplace_back(row.Number("ft_pokok"));
  out.emplace_back(row.Number("ft_bunga"));
  out.emplace_back(row.Whole("ft_jt"));
  out.emplace_back(kolek);
  // The code decides the number; the source's own my_kolek_number counts only when the code is
  // unknown.
  out.emplace_back(number ? int64_t{*number} : row.Whole("my_kolek_number"));
  out.emplace_back(row.Whole("reschedulling"));
  out.emplace_back(lama);
  out.emplace_back(std::max<int64_t>(0, days_bunga));
  out.emplace_back(row.Text("kode_kantor"));
  out.emplace_back(MacetDate(kolek, row.Get("tgl_mulai_macet")));
  out.emplace_back(history_ ? row.Number("denda") : 0.0);
  ++counters.inserted;
  return true;
}

bool DebiusRow(const SourceRow& row, const ExclusionSet* exclusion, std::vector<db::Value>& out) {
  const std::string no_rekening = row.Text("no_rekening");
  // A null exclusion means that no account is left out.
  if (exclusion && exclusion->count(no_rekening)) return false;
  const utils::DbValue date = row.Get("tgl_debius");
  db::Value tgl = db::Null{};
  if (date.kind == utils::DbValue::Kind::kDateTime && !date.dt.IsZero()) tgl = DateText(date.dt);
  else if (date.kind == utils::DbValue::Kind::kBytes && LooksLikeDate(date.str.substr(0, 10)))
    tgl = date.str.substr(0, 10);
  const double written_off = row.Number("jml_debius");
  const double collected = row.Number("angs_debius");
  out.emplace_back(no_rekening);
  out.emplace_back(std::move(tgl));
  // What is still open: 1000 written off and 300 collected gives 700.
  out.emplace_back(written_off - collected);
  out.emplace_back(written_off);
  out.emplace_back(collected);
  out.emplace_back(row.Text("kode_kantor"));
  return true;
}

void LunasRow(const SourceRow& row, std::vector<db::Value>& out) {
  // Same 17 positions as NominativeRules::Convert, since both fill the same table.
  out.reserve(17);
  out.emplace_back(row.Text("no_rekening"));
  out.emplace_back(row.Text("nasabah_id"));
  out.emplace_back(0.0);                      // baki_debet
  out.emplace_back(row.Number("jml_pinjaman"));  // plafond
  for (int i = 0; i < 4; ++i) out.emplace_back(0.0);  // arrears and their frequencies
  out.emplace_back(int64_t{0});               // ft_jt
  out.emplace_back(std::string("L"));
  out.emplace_back(int64_t{1});
  for (int i = 0; i < 3; ++i) out.emplace_back(int64_t{0});  // rescheduling and days
  out.emplace_back(row.Text("kode_kantor"));
  out.emplace_back(db::Null{});               // tgl_mulai_macet
  out.emplace_back(0.0);                      // denda
}

// Period "202401" with an end on day 31 gives 2024 % 100 = 24, month 1, day 31: "kredit_240131".
SnapshotName SnapshotNameOf(const std::string& periode, const std::optional<utils::DateTime>& end) {
  const int yy = LeadingNumber(periode.substr(0, 4)) % 100;
  const int mm = LeadingNumber(periode.substr(4));
  const int dd = end ? end->day : 1;
  char buf[40];
  std::snprintf(buf, sizeof buf, "kredit_%02d%02d%02d", yy, mm, dd);
  return {buf};
}

bool IsShortSnapshotName(std::string_view name) {
  constexpr std::string_view kStem = "kredit_";
  // The length is checked first, so exactly six characters are left for the digit test;
  // "kredit_20240131" fails here.
  if (name.size() != kStem.size() + 6 || name.substr(0, kStem.size()) != kStem) return false;
  return std::all_of(name.begin() + kStem.size(), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace rovalt::slik::pipeline::tableprep
