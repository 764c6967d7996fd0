/*
 * Runs a query on a connection the caller already holds, finds which optional column a core has,
 * and turns cents into decimal text or whole rupiah with integer arithmetic only, so that no
 * amount passes through floating point.
 */
#include "modules/lapbul/calc/asset_common.h"

#include <cstdio>

#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {

void EachRow(db::Conn& conn, const std::string& sql, const std::vector<db::Value>& args,
             const std::function<void(const db::Row&)>& f) {
  conn.Stream(sql, args, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                f(r);
                return true;
              });
}

std::string ColumnOrConst(const Job& job, const std::string& schema, const std::string& table,
                          std::string_view qual, const std::vector<std::string>& columns,
                          std::string_view fallback) {
  for (const std::string& c : columns)
    if (CheckColumnExists(job.ctx, *job.target->pool, schema, table, c))
      return std::string(qual) + "." + db::QuoteIdent(c);
  return std::string(fallback);
}

std::string CentsText(int64_t cents) {
  const bool neg = cents < 0;
  // Negating as unsigned also covers the smallest int64_t, whose magnitude has no signed form. -5
  // gives a = 5 and prints "-0.05".
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", neg ? "-" : "",
                static_cast<unsigned long long>(a / 100), static_cast<unsigned long long>(a % 100));
  return buf;
}

int64_t RupiahOfCents(int64_t cents) {
  // Both parts carry the sign of `cents`: 150 splits into 1 and 50 and gives 2, -150 into -1 and
  // -50 and gives -2, -149 stays at -1.
  const int64_t q = cents / 100, r = cents % 100;
  if (r >= 50) return q + 1;
  if (r <= -50) return q - 1;
  return q;
}

}  // namespace rovalt::lapbul::calc
