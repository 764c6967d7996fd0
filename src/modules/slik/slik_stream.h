#pragma once
// What the streamed SLIK replies share: a row as the raw and history routes write it, and a
// buffer that hands the stream sizeable writes. Internal to the module.

#include <string>
#include <string_view>
#include <vector>

#include "http/chunk_writer.h"
#include "http/http_types.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::slik {

// A raw/history row: NormalizeRawBytes values, keys in ascending byte order.
inline json::Json RawRow(const std::vector<db::Column>& cols, const db::Row& row) {
  json::Json o = json::Json::object();
  for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
    const auto v = utils::NormalizeRawBytes(utils::DbValue::FromCell(cols[i], row[i]));
    using K = utils::DbValue::Kind;
    switch (v.kind) {
      case K::kNull: o[cols[i].name] = nullptr; break;
      case K::kInt: o[cols[i].name] = v.i; break;
      case K::kBool: o[cols[i].name] = v.i != 0; break;
      case K::kFloat: o[cols[i].name] = v.f; break;
      case K::kDateTime: o[cols[i].name] = utils::ToString(v); break;
      default: o[cols[i].name] = v.str; break;
    }
  }
  return o;
}

using http::ChunkWriter;

}  // namespace rovalt::slik
