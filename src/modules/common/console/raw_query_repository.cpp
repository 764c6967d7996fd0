/*
 * Runs one console statement on a connection of its own and writes the rows into the caller's text
 * as JSON while they arrive. ExecuteQuery scans and vets the statement, opens the session, vets
 * again if that session reads quotes differently, refuses schemas outside the scope, sets the
 * limits and only then runs the statement. RowLayout is built when the columns arrive, and the row
 * callback depends on it for order, keys, kinds and masks. Failures leave as exceptions, possibly
 * with part of an answer already in `out`.
 */
#include "modules/common/console/raw_query_repository.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>

#include "pkg/database/direct_session.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::repository {
namespace {

constexpr const char* kMasked = "********";
constexpr const char* kZeroTime = "\"0001-01-01T00:00:00Z\"";

// The size test comes first because std::equal reads as many characters of kName as `name` has.
bool IsPasswordColumn(const std::string& name) {
  static constexpr std::string_view kName = "user_web_password";
  return name.size() == kName.size() &&
         std::equal(name.begin(), name.end(), kName.begin(),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == b; });
}

// Returns -1 for a non-digit, which keeps "00" (0, part of a zero date) apart from "1x" (not a
// date).
int Digits(const char* p, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// Date and date-time texts of the server, read as the machine's local time and written in RFC
// 3339 with that zone's offset (the fraction only when it is not zero); a zero date is the first
// instant of the year 1 in UTC. The offset is looked up once per local hour met.
class DateWriter {
 public:
  void Append(std::string& out, const char* p, size_t n) {
    // A text under ten characters gives -1 for all three parts and is written as a quoted string
    // below.
    const int y = n >= 10 ? Digits(p, 4) : -1, mo = n >= 10 ? Digits(p + 5, 2) : -1,
              d = n >= 10 ? Digits(p + 8, 2) : -1;
    if (y <= 0 || mo <= 0 || d <= 0) {
      if (y == 0 || mo == 0 || d == 0) {
        out += kZeroTime;
      } else {
        json::AppendQuoted(out, std::string_view(p, n));  // not a date the server writes
      }
      return;
    }
    int h = 0, mi = 0, s = 0;
    std::string_view frac;
    // A plain date has ten characters and keeps midnight; 19 is the length of "2024-01-15
    // 10:20:30". A fraction of "500000" is trimmed to "5", and "000000" disappears.
    if (n >= 19) {
      h = Digits(p + 11, 2);
      mi = Digits(p + 14, 2);
      s = Digits(p + 17, 2);
      if (n > 20 && p[19] == '.') frac = std::string_view(p + 20, n - 20);
    }
    while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
    const long off = OffsetOf(y, mo, d, h, mi, s);
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    out.append(buf, static_cast<size_t>(len));
    if (!frac.empty()) {
      out += '.';
      out.append(frac);
    }
    if (off == 0) {
      out += "Z\"";
    } else {
      // The sign is written separately, so the divisions work on a positive number: 25200 gives
      // +07:00 and -12600 gives -03:30.
      const long a = off < 0 ? -off : off;
      len = std::snprintf(buf, sizeof buf, "%c%02ld:%02ld\"", off < 0 ? '-' : '+', a / 3600,
                          (a % 3600) / 60);
      out.append(buf, static_cast<size_t>(len));
    }
  }

 private:
  // mktime consults the zone database on every call: far slower than the row itself.
  long OffsetOf(int y, int mo, int d, int h, int mi, int s) {
    // The decimal fields are packed side by side: 7 o'clock on 2024-03-05 becomes 2024030507.
    const long key = ((static_cast<long>(y) * 100 + mo) * 100 + d) * 100 + h;
    if (auto it = offsets_.find(key); it != offsets_.end()) return it->second;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value makes mktime work out itself whether summer time applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm local{};
    localtime_r(&t, &local);
    offsets_.emplace(key, local.tm_gmtoff);
    return local.tm_gmtoff;
  }
  std::unordered_map<long, long> offsets_;  // per local hour met
};

// One result's columns, prepared once: their order in the objects and their keys as JSON text.
struct RowLayout {
  std::vector<size_t> order;          // column indexes by ascending name, later duplicates win
  std::vector<std::string> keys;      // `"name":` per entry of order
  std::vector<db::ColumnKind> kinds;  // per column
  std::vector<bool> masked;           // per column
  std::string names;                  // JSON array of the names in the result's order, each once

  // For columns b, a, a the names are ["b","a"], while `order` is {2, 0} with the keys "a": and
  // "b":. The views in `seen` point into `cols` and are gone when the constructor ends.
  explicit RowLayout(const std::vector<db::RawColumn>& cols) {
    std::set<std::string_view> seen;
    names = "[";
    for (const auto& c : cols) {
      if (!seen.insert(c.name).second) continue;
      if (names.size() > 1) names += ',';
      json::AppendQuoted(names, c.name);
    }
    names += ']';
    std::vector<size_t> idx(cols.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](size_t a, size_t b) { return cols[a].name < cols[b].name; });
    for (size_t k = 0; k < idx.size(); ++k) {
      // The stable sort keeps equal names in result order, so skipping all but the last of a run
      // leaves the last column of that name.
      if (k + 1 < idx.size() && cols[idx[k + 1]].name == cols[idx[k]].name) continue;
      order.push_back(idx[k]);
      std::string key;
      json::AppendQuoted(key, cols[idx[k]].name);
      keys.push_back(key + ":");
    }
    for (const auto& c : cols) {
      kinds.push_back(c.kind);
      // With the table's own column name in org_name, a column renamed by AS is masked too.
      masked.push_back(IsPasswordColumn(c.name) || IsPasswordColumn(c.org_name));
    }
  }
};

// Writes a bare JSON number only when the text starts with a digit or a minus and holds number
// characters only; an empty text or "nan" is quoted instead.
void AppendNumber(std::string& out, const db::RawCell& c) {
  const std::string_view v(c.data, c.size);
  const bool plain = !v.empty() && v.find_first_not_of("0123456789+-.eE") == std::string_view::npos &&
                     (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-');
  if (plain) {
    out.append(v);
  } else {
    json::AppendQuoted(out, v);
  }
}

// Most cells are plain ASCII: copied in one piece; anything else takes the shared escaper.
void AppendText(std::string& out, std::string_view v) {
  // One such character sends the whole cell to the escaper, so nothing may be appended before the
  // loop has passed every byte.
  for (unsigned char c : v) {
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
      json::AppendQuoted(out, v);
      return;
    }
  }
  out += '"';
  out.append(v);
  out += '"';
}

// A type of its own lets a reached cap be logged under the rows tag, whatever stage is current
// when it is thrown.
class CapError : public Error {
 public:
  using Error::Error;
};

void Log(const char* tag, const std::string& label, const std::exception& e,
         std::string_view statement) {
  ROVALT_LOG("❌ [{} - {}] {} | Query: {}", tag, label, e.what(), LoggedStatement(statement));
}

// The schemas the account sees on the server, upper-cased, and whether the session reads
// double quotes as names.
struct SessionFacts {
  std::set<std::string> schemas;
  bool ansi_quotes = false;
};

// One query brings both facts. The mode row is marked by a leading tab: "\t1" sets ansi_quotes,
// while "BANK" goes into the schemas.
SessionFacts ReadFacts(db::DirectSession& session) {
  SessionFacts f;
  session.Run(
      "SELECT UPPER(SCHEMA_NAME) FROM information_schema.SCHEMATA UNION ALL "
      "SELECT CONCAT('\t', FIND_IN_SET('ANSI_QUOTES', @@SESSION.sql_mode) > 0)",
      [](const std::vector<db::RawColumn>&) {},
      [&](const db::RawCell* cells) {
        if (!cells[0].data) return true;
        const std::string_view v(cells[0].data, cells[0].size);
        if (!v.empty() && v[0] == '\t') {
          f.ansi_quotes = v == "\t1";
        } else {
          f.schemas.emplace(v);
        }
        return true;
      });
  return f;
}

}  // namespace

// Cuts at 1000 bytes without splitting a UTF-8 character: if a three-byte character starts at byte
// 999, the cut moves back from 1000 to 999 and the character is left out whole.
std::string LoggedStatement(std::string_view statement) {
  if (statement.size() <= 1000) return std::string(statement);
  size_t cut = 1000;
  while (cut > 0 && (static_cast<unsigned char>(statement[cut]) & 0xC0) == 0x80) --cut;
  return std::string(statement.substr(0, cut)) + "…";
}

void RawQueryRepository::ExecuteQuery(const Context& ctx, const db::PoolPtr& pool,
                                      const std::string& label, std::string_view statement,
                                      const RawQueryScope& scope, const RawQueryPlanner& plan,
                                      std::string& out, std::string& columns) {
  if (!pool) {
    Error e("koneksi database (" + label + ") belum aktif");
    ROVALT_LOG("❌ [RAW QUERY ERROR] {} | Query: {}", e.what(), LoggedStatement(statement));
    throw e;
  }
  // Logs and throws, so code after a call to it is not reached. `hide_statement` keeps the
  // statement's text out of the log.
  auto refuse = [&](const std::string& message, bool hide_statement) {
    Error e(message);
    if (hide_statement) {
      ROVALT_LOG("⚠️ [BLOCKED RAW QUERY - {}] {}", label, e.what());
    } else {
      ROVALT_LOG("⚠️ [BLOCKED RAW QUERY - {}] {} | Query: {}", label, e.what(),
                 LoggedStatement(statement));
    }
    throw e;
  };
  // The shape and the refusals once before anything reaches the server, and again when the
  // session turns out to read quotes otherwise (strings and names then end elsewhere).
  console::StatementShape shape;
  // Besides returning the plan, this overwrites `shape`, which the schema check and `query_kind`
  // read later. What `plan` throws is passed on without a log line here.
  auto vet = [&](console::QuoteRules rules) {
    shape = console::ScanStatement(statement, rules);
    if (auto refusal = console::RefusalOf(statement, shape)) {
      refuse(refusal->message, refusal->hide_statement);
    }
    return plan(shape);
  };
  RawQueryPlan p = vet({});

  std::unique_ptr<db::DirectSession> session;
  SessionFacts facts;
  try {
    ctx.Check();
    // The session is opened from the pool's configuration and owned here, so the settings made
    // below stay with this statement.
    session = db::DirectSession::Open(pool->config(), std::chrono::seconds(3));
    facts = ReadFacts(*session);
  } catch (const std::exception& e) {
    Log("RAW QUERY ERROR", label, e, statement);
    throw;
  }
  // Under ANSI_QUOTES "mysql" is a name and otherwise a string, and a backslash before a quote may
  // or may not keep the string open.
  const console::QuoteRules rules{!session->NoBackslashEscapes(), facts.ansi_quotes};
  if (rules.backslash_escapes != console::QuoteRules{}.backslash_escapes ||
      rules.ansi_quotes != console::QuoteRules{}.ansi_quotes) {
    // The plan is replaced along with the shape, since the new reading may change the statement's
    // kind.
    p = vet(rules);
  }
  // Scope names are erased last, so they win over the inserted ones. If the account sees BANK,
  // BANK_RE and SHOP and the scope holds bank and bank_re, then SHOP and the three server schemas
  // remain denied. Everything is compared in upper case.
  std::set<std::string> denied = {"MYSQL", "PERFORMANCE_SCHEMA", "SYS"};
  denied.insert(facts.schemas.begin(), facts.schemas.end());
  denied.erase("INFORMATION_SCHEMA");
  for (const std::string& name : scope.schemas) denied.erase(utils::Upper(name));
  if (console::NamesSchema(shape, denied)) refuse(console::kOtherSchemaMessage, false);
  const bool query_kind =
      shape.kind != console::StatementKind::kWrite && shape.kind != console::StatementKind::kOther;

  try {
    // One row beyond the cap is let through, so that the row callback can tell a result that is
    // too long from one that just fits.
    std::string settings = "SET SESSION sql_select_limit = " + std::to_string(kMaxRows + 1);
    auto limit = scope.statement_time;
    // The shorter of the two times wins: a 60 s limit with 12.5 s left before the deadline gives
    // max_statement_time = 12.500. If the limit is zero, the setting is left out.
    if (ctx.deadline() != Context::Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          ctx.deadline() - Context::Clock::now());
      if (left.count() <= 0) throw Error("batas waktu proses habis");
      limit = std::min(limit, left);
    }
    if (limit.count() > 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, ", max_statement_time = %.3f", limit.count() / 1000.0);
      settings += buf;
    }
    session->Exec(settings);
    // Comes before the statement because it governs only the transactions that start after it.
    if (p.read_only) session->Exec("SET SESSION TRANSACTION READ ONLY");
  } catch (const std::exception& e) {
    Log("RAW QUERY ERROR", label, e, statement);
    throw;
  }

  // `out` may already hold text, so the size cap and the rewind below count from here.
  const size_t start = out.size();
  std::optional<RowLayout> layout;
  DateWriter dates;
  int64_t rows = 0;
  // Until the server answers, a failure is the statement's own: a query's or a statement's.
  const char* stage = query_kind ? "RAW QUERY ERROR" : "RAW QUERY EXEC ERROR";
  try {
    out += '[';
    const db::RawOutcome outcome = session->Run(
        statement,
        [&](const std::vector<db::RawColumn>& cols) {
          // `stage` moves on with the work, so the catch below logs the step that failed.
          stage = "RAW QUERY COLUMNS ERROR";
          layout.emplace(cols);
          columns = layout->names;
          stage = "RAW QUERY SCAN ERROR";
        },
        [&](const db::RawCell* cells) {
          // Counted before writing: row kMaxRows is still written, the next one throws.
          if (++rows > kMaxRows) {
            throw CapError("hasil query melebihi " + std::to_string(kMaxRows) +
                           " baris; persempit dengan WHERE atau LIMIT");
          }
          if (rows > 1) out += ',';
          out += '{';
          for (size_t k = 0; k < layout->order.size(); ++k) {
            if (k) out += ',';
            out += layout->keys[k];
            const size_t c = layout->order[k];
            const db::RawCell& cell = cells[c];
            // Tested before the mask, so a NULL in a masked column shows as null.
            if (!cell.data) {
              out += "null";
            } else if (layout->masked[c]) {
              out += '"';
              out += kMasked;
              out += '"';
            } else {
              switch (layout->kinds[c]) {
                case db::ColumnKind::kInteger:
                case db::ColumnKind::kFloat:
                  AppendNumber(out, cell);
                  break;
                case db::ColumnKind::kDate:
                case db::ColumnKind::kDateTime:
                  dates.Append(out, cell.data, cell.size);
                  break;
                default:
                  AppendText(out, std::string_view(cell.data, cell.size));
              }
            }
          }
          out += '}';
          // Checked after each whole row, so the text can pass the cap by at most the last row
          // before the query is abandoned.
          if (out.size() - start > kMaxBytes) {
            throw CapError("hasil query melebihi 256 MB; persempit dengan WHERE atau LIMIT");
          }
          return true;
        });
    stage = "RAW QUERY ROWS ERROR";
    // A statement without a result set has written only the '['. It is taken back, and three
    // affected rows give [{"updateCount":3}].
    if (!outcome.had_result) {
      out.resize(start);
      out += "[{\"updateCount\":" + std::to_string(outcome.affected_rows) + "}]";
      columns = "[\"updateCount\"]";
      return;
    }
    // A result without rows ends as [], with its column names still in `columns`.
    out += ']';
  } catch (const CapError& e) {
    Log("RAW QUERY ROWS ERROR", label, e, statement);
    throw;
  } catch (const std::exception& e) {
    Log(stage, label, e, statement);
    throw;
  }
}

}  // namespace rovalt::repository
