#pragma once
// How a result column's server type reads on our side; shared by the pooled connections and the
// console's own sessions. Internal to the database library.

#include <mysql.h>

#include "pkg/database/database.h"

namespace rovalt::db::detail {

inline ColumnKind KindOf(const MYSQL_FIELD& f) {
  constexpr unsigned kBinaryCharset = 63;
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
      return ColumnKind::kInteger;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return ColumnKind::kDecimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return ColumnKind::kFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return ColumnKind::kDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return ColumnKind::kDateTime;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return ColumnKind::kTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      return f.charsetnr == kBinaryCharset ? ColumnKind::kBinary : ColumnKind::kText;
    case MYSQL_TYPE_NULL:
      return ColumnKind::kNull;
    default:
      return ColumnKind::kText;
  }
}

}  // namespace rovalt::db::detail
