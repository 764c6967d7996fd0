// The SLIK endpoints beyond the register: segments, send flags, error file, summaries, history,
// raw tables and the two registers.

#include <re2/re2.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/slik/slik_handler.h"
#include "modules/slik/slik_segments.h"
#include "modules/slik/slik_stream.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

using http::Request;
using http::Response;

// Returns a string of its own, so the result does not depend on how long the request's text lives.
std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
using utils::Lower;

// Used by the send flag and error file endpoints. It sits in an unnamed namespace, so it does not
// clash with the function of the same name in slik_handler.cpp.
void Envelope(Response& res, int status, const std::string& code, const std::string& message) {
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  writeJSON(res, status, j);
}
// The failure shape of the segment endpoints, which report through success and error instead of
// responseCode.
void Fail(Response& res, int status, const std::string& error) {
  json::OrderedJson j;
  j["success"] = false;
  j["error"] = error;
  writeJSON(res, status, j);
}

std::string TextOf(const json::Json& obj, std::string_view key) {
  const json::Json* m = http::Member(obj, key);
  return m && m->is_string() ? m->get<std::string>() : std::string();
}

std::string PrefixOf(const Request& req) {
  std::string p = Trim(req.Query("prefixTable"));
  // prefixTable wins; prefix is consulted only when the first is missing or blank.
  return p.empty() ? Trim(req.Query("prefix")) : p;
}

// Text that is no integer and values below min both become 0. With min 1, "25" gives 25 while
// "-5", "0" and "abc" give 0, which the callers take as "no limit".
int64_t NonNegative(const std::string& s, int64_t min) {
  auto v = http::ParseInteger(Trim(s));
  return v && *v >= min ? *v : 0;
}

std::map<std::string, std::string> QueryFilters(const Request& req) {
  // These names steer the request itself; every other query parameter becomes a filter. A new
  // control parameter for the segment routes must be added here, or it would be treated as a
  // filter too. The match is case-sensitive.
  static const std::set<std::string> skip = {"periode", "prefixTable", "prefix", "page", "limit"};
  std::map<std::string, std::string> f;
  for (const auto& [k, v] : req.query_params) {
    if (skip.count(k) || f.count(k)) continue;
    f[k] = v;  // first value of a repeated key
  }
  // Blank values are dropped only after the first value of each key has been chosen, so "a=&a=7"
  // ends with no filter on a. erase returns the next iterator, which keeps the loop valid while it
  // removes entries.
  for (auto it = f.begin(); it != f.end();) {
    it->second = Trim(it->second);
    it = it->second.empty() ? f.erase(it) : std::next(it);
  }
  return f;
}

// The row object of a result row: each column under its name and, when that is not lower case,
// also under the lower-case name.
json::OrderedJson SegmentRow(const std::vector<db::Column>& cols, const db::Row& row) {
  json::OrderedJson o = json::OrderedJson::object();
  // Stops at the shorter of the two lists, so a row with fewer cells than columns is not read past
  // its end.
  for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
    auto v = SegmentCell(cols[i], row[i]);
    o[cols[i].name] = v;
    const std::string l = Lower(cols[i].name);
    // A column NAMA is sent as both "NAMA" and "nama", while a column already in lower case is
    // sent once.
    if (l != cols[i].name) o[l] = v;
  }
  return o;
}


// Tries statusKirim and then status. A missing or null member, or an object or array, passes on to
// the next key, but a text that is no integer settles the result as 0:
// {"statusKirim":null,"status":"1"} gives 1, {"statusKirim":"x","status":1} gives 0. With neither
// key usable the result is 0 as well, so callers can't tell a missing flag from a flag of 0.
int64_t FlagValue(const json::Json& body) {
  for (const char* k : {"statusKirim", "status"}) {
    const json::Json* m = http::Member(body, k);
    if (!m || m->is_null()) continue;
    if (m->is_number()) return m->get<int64_t>();
    if (m->is_string()) return http::ParseInteger(Trim(m->get<std::string>())).value_or(0);
    if (m->is_boolean()) return m->get<bool>() ? 1 : 0;
  }
  return 0;
}

// Numbers are taken as their JSON text, so 123 and "123" give the same entry; leading zeros
// survive only when the value is sent as text. Elements of other types are left out, and a missing
// or non-array member gives an empty list.
std::vector<std::string> TextList(const json::Json& body, std::string_view key) {
  std::vector<std::string> out;
  const json::Json* m = http::Member(body, key);
  if (!m || !m->is_array()) return out;
  for (const auto& v : *m) {
    if (v.is_string()) out.push_back(v.get<std::string>());
    else if (v.is_number()) out.push_back(v.dump());
  }
  return out;
}

}  // namespace

// ── Segments ──

void SlikHandler::handleSegmentGet(Request& req, Response& res, const std::string& table,
                                   const std::vector<std::string>& pks) {
  const std::string periode = req.Query("periode");
  const std::string prefix = PrefixOf(req);
  const int64_t page = NonNegative(req.Query("page"), 0);
  const int64_t limit = NonNegative(req.Query("limit"), 1);
  DynamicGetPlan plan;
  try {
    // Planning happens before the reply starts, so an error here can still be answered with a
    // proper status. Once streaming has begun, the 200 is already settled.
    plan = PlanDynamicGet(service_, table, periode, prefix, pks, page, limit, QueryFilters(req));
  } catch (const std::exception& e) {
    return Fail(res, http::FailureStatus(e), e.what());
  }
  db::PoolPtr pool = service_.Pool();
  // With no limit, period or prefix the reply is a plain array of rows without the surrounding
  // object. Filters and page play no part in this choice.
  const bool bare = limit < 1 && Trim(periode).empty() && prefix.empty();
  json::OrderedJson head;
  head["success"] = true;
  head["periode"] = periode;
  head["table"] = table;
  std::string tail = ",\"count\":";
  json::OrderedJson rest;
  // total comes from the plan and is known up front; count is the number of rows actually written
  // and is known only after the last one, so it follows the rows in the reply.
  rest["total"] = plan.total;
  if (limit >= 1) {
    rest["page"] = page;
    rest["limit"] = limit;
  }
  rest["columns"] = getSlikColumnMetadata(table);
  // Rows go out as the unbuffered query delivers them.
  res.Stream(200, "application/json",
             [pool, plan = std::move(plan), bare, head = json::Encode(head),
              rest = json::Encode(rest)](http::StreamSink& sink) {
               // The callback owns copies of the pool handle, the plan and the encoded texts, so
               // it refers to no local of the handler. The connection is acquired inside it and
               // held for the length of the read.
               ChunkWriter w{sink};
               if (bare) w.Add("[");
               else w.Add(head.substr(0, head.size() - 1) + ",\"rows\":[");
               int64_t count = 0;
               std::vector<db::Column> cols;
               try {
                 db::Conn conn = pool->Acquire();
                 conn.Stream(
                     plan.select_sql, plan.args,
                     [&](const std::vector<db::Column>& c) { cols = c; },
                     [&](const db::Row& row) {
                       // The old value of count is tested, so the first row gets no comma before
                       // it and each later row does.
                       if (count++) w.Add(",");
                       w.Add(json::Encode(SegmentRow(cols, row)));
                       // Hands the writer's state back to the read after each row, so a failed
                       // write is reported to it and not lost.
                       return w.ok;
                     });
               } catch (const std::exception& e) {
                 // The reply is under way: ending it without its closing part tells the page the
                 // read failed, where a closed list would pass for all the rows.
                 ROVALT_LOG("❌ [SLIK] Baca segmen terputus: {}", e.what());
                 // Rethrowing skips the closing text below, which leaves the JSON visibly
                 // incomplete.
                 throw;
               }
               if (bare) w.Add("]\n");
               else
                 w.Add("],\"count\":" + std::to_string(count) + "," + rest.substr(1) + "\n");
               w.Flush();
             });
}

void SlikHandler::handleSegmentDistinct(Request& req, Response& res, const std::string& table) {
  const std::string column = Trim(req.Query("column"));
  if (column.empty()) return Fail(res, 400, "Parameter column wajib disertakan");
  try {
    auto values =
        GetDistinctValues(service_, table, req.Query("periode"), PrefixOf(req), column);
    json::OrderedJson j;
    j["success"] = true;
    // Echoes the parameter as it was sent, while the lookup above uses the trimmed name.
    j["column"] = req.Query("column");
    j["values"] = values;
    writeJSON(res, 200, j);
  } catch (const std::exception& e) {
    Fail(res, http::FailureStatus(e), e.what());
  }
}

void SlikHandler::handleSegmentPost(Request& req, Response& res, const std::string& table,
                                    const std::vector<std::string>& pks) {
  auto body = http::ParseObject(req.body);
  if (!body) return Fail(res, 400, "Payload JSON tidak valid");
  try {
    PostResult r = DynamicPost(service_, table, *body, pks);
    json::OrderedJson j;
    j["success"] = true;
    j["mode"] = r.mode;
    j["changed"] = r.changed;
    // cifSynced is null when the write brought no cascade with it, so the key is present in either
    // case.
    j["cifSynced"] = r.cascade ? r.cascade->ToJson() : json::OrderedJson(nullptr);
    j["message"] = r.changed ? SummaryMessage(r.cascade) : "Tidak ada perubahan";
    writeJSON(res, 200, j);
  } catch (const utils::FieldMisfit& e) {
    // A value that does not fit its column also names that column in field, which the general
    // failure reply can't do. This clause must stay ahead of the std::exception one for that to
    // work.
    json::OrderedJson j;
    j["success"] = false;
    j["error"] = e.what();
    j["field"] = e.field;
    writeJSON(res, 400, j);
  } catch (const std::exception& e) {
    Fail(res, http::FailureStatus(e), e.what());
  }
}

void SlikHandler::handleSegmentDelete(Request& req, Response& res, const std::string& table,
                                      const std::vector<std::string>& pks) {
  auto body = http::ParseObject(req.body);
  if (!body) return Fail(res, 400, "Payload JSON tidak valid");
  try {
    // The whole body goes along with pks, the key columns of the segment, and the handler itself
    // does not check that the keys are present; a refusal arrives as an exception.
    DynamicDelete(service_, table, *body, pks);
    json::OrderedJson j;
    j["success"] = true;
    j["message"] = "Data berhasil dihapus";
    writeJSON(res, 200, j);
  } catch (const std::exception& e) {
    Fail(res, http::FailureStatus(e), e.what());
  }
}

void SlikHandler::handleSegmentExport(Request& req, Response& res, const std::string& table,
                                      const std::vector<std::string>& pks) {
  namespace fs = std::filesystem;
  // Failures of this route go out as plain text, not as JSON like those of the other segment
  // routes. The status is 500 unless the caller passes another.
  auto text_fail = [&](const std::string& m, int status = 500) {
    res.Send(status, "text/plain; charset=utf-8", m);
  };
  try {
    // Page 0 and limit 0 ask for the unpaged plan, built with the same filter rules as
    // handleSegmentGet, so the export follows the same selection without the page cut.
    DynamicGetPlan plan = PlanDynamicGet(service_, table, req.Query("periode"), PrefixOf(req), pks,
                                         0, 0, QueryFilters(req));
    std::string dir = (fs::temp_directory_path() / "slik_seg_XXXXXX").string();
    if (!mkdtemp(dir.data())) return text_fail("gagal membuat direktori temporer");
    // Created only after mkdtemp has succeeded, and removes the directory on every later return or
    // exception. The error_code keeps the destructor from throwing.
    struct Remove {
      std::string path;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(path, ec);
      }
    } remove{dir};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string name = table + "_export_" + std::to_string(ms) + ".xlsx";
    const std::string path = dir + "/" + name;
    {
      // The enclosing block ends the workbook and gives up the connection before the file is read
      // back. Unlike the streamed read, the query here loads all rows into memory.
      utils::XlsxWorkbook wb(path);
      db::Conn conn = service_.Pool()->Acquire();
      auto rs = conn.Query(plan.select_sql, plan.args);
      if (rs.rows.empty()) {
        // Without rows the file still gets a sheet, since a workbook needs at least one.
        wb.Sheet("Data");
      } else {
        std::vector<std::string> columns;
        std::set<std::string> have;
        for (const auto& c : rs.columns) have.insert(c.name);
        // Columns of the table definition come first, in its order and only if the result has
        // them; the remaining result columns follow in result order. With a definition of A, B, C
        // and a result of C, X, A the sheet shows A, C, X. Without a definition the result order
        // stands, and the find calls keep a name from appearing twice.
        if (const auto* def = tablemap::ResolveTableDef(table))
          for (const auto& c : def->Columns)
            if (have.count(c.Name) && std::find(columns.begin(), columns.end(), c.Name) == columns.end())
              columns.push_back(c.Name);
        for (const auto& c : rs.columns)
          if (std::find(columns.begin(), columns.end(), c.name) == columns.end())
            columns.push_back(c.name);
        std::vector<int> idx;
        // Maps each sheet column to its place in the result, so the cells below follow the
        // header's order and not the query's.
        for (const auto& c : columns) idx.push_back(rs.ColumnIndex(c));
        utils::StyledSheetWriter w(wb, "Data", table, columns);
        for (const auto& row : rs.rows) {
          std::vector<utils::DbValue> values;
          for (int i : idx)
            values.push_back(utils::NormalizeRawBytes(utils::DbValue::FromCell(rs.columns[i], row[i])));
          w.AddRow(values);
        }
        w.Finish();
      }
      // Saved before the file is opened for reading below.
      wb.Save();
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", bytes.str());
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  } catch (const std::exception& e) {
    text_fail(e.what(), http::FailureStatus(e));
  }
}

// ── Send flags ──

void SlikHandler::UpdateStatusKirimAll(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  const std::string prefix = body ? TextOf(*body, "prefixTable") : "";
  // The test on body comes first, so the later *body is reached only with a parsed object. The
  // prefix is checked untrimmed here, unlike in UpdateStatusKirimCascade.
  if (!body || prefix.empty() || !IsValidPrefix(prefix))
    return Envelope(res, 400, "99", "prefixTable wajib disertakan");
  try {
    // The slik:: qualifier is needed: inside this method the bare name finds the method itself,
    // not the free function that does the work.
    slik::UpdateStatusKirimAll(service_, prefix, FlagValue(*body));
  } catch (const std::exception& e) {
    return Envelope(res, 400, "99", e.what());
  }
  Envelope(res, 200, "00", "Status kirim semua tabel berhasil diperbarui");
}

void SlikHandler::UpdateStatusKirimTable(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  const std::string prefix = body ? TextOf(*body, "prefixTable") : "";
  const std::string table = body ? TextOf(*body, "table") : "";
  // The table must equal one of the segment templates exactly, letter case included, so no other
  // name from the request gets through to the update.
  if (!body || prefix.empty() || table.empty() || !IsValidPrefix(prefix) ||
      std::find(kSegmentTemplates.begin(), kSegmentTemplates.end(), table) ==
          kSegmentTemplates.end())
    return Envelope(res, 400, "99", "prefixTable dan table wajib disertakan");
  try {
    slik::UpdateStatusKirimTable(service_, prefix, table, FlagValue(*body));
  } catch (const std::exception& e) {
    return Envelope(res, 400, "99", e.what());
  }
  Envelope(res, 200, "00", "Status kirim tabel berhasil diperbarui");
}

void SlikHandler::UpdateStatusKirimCascade(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  const std::string prefix = body ? Trim(TextOf(*body, "prefixTable")) : "";
  if (!body || prefix.empty() || !IsValidPrefix(prefix))
    return Envelope(res, 400, "99", "prefixTable wajib disertakan");
  // Only a JSON true turns the reset on; a missing member, the text "true" or the number 1 leaves
  // it off.
  bool reset = false;
  if (const json::Json* m = http::Member(*body, "resetAllFirst"); m && m->is_boolean())
    reset = m->get<bool>();
  const int64_t value = FlagValue(*body);
  try {
    // Either list may be empty, since TextList gives an empty one for a missing member; the
    // handler passes them on without requiring an entry.
    auto r = slik::UpdateStatusKirimCascade(service_, prefix, value, TextList(*body, "noRekenings"),
                                            TextList(*body, "cifs"), reset);
    json::OrderedJson j;
    j["responseCode"] = "00";
    j["responseMessage"] =
        "Status kirim (" + std::to_string(value) + ") tersinkron ke seluruh segmen terkait";
    j["data"] = r.ToJson();
    writeJSON(res, 200, j);
  } catch (const std::exception& e) {
    Envelope(res, 400, "99", e.what());
  }
}

void SlikHandler::UploadEtlerr(Request& req, Response& res) {
  // A body beyond the bound never reaches here (the route's bound refuses it from the head).
  constexpr size_t kMax = kMaxErrorFileBytes;
  // The same text as kErrorFileTooLarge in slik_handler.cpp, which answers with 413 where this
  // check answers 400.
  static const std::string kTooLarge = "berkas error melebihi batas 128 MiB";
  utils::UploadedFile upload;
  try {
    upload = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return Envelope(res, 400, "99", std::string("Gagal membaca berkas: ") + e.what());
  }
  if (upload.Bytes.size() > kMax) return Envelope(res, 400, "99", kTooLarge);
  std::string prefix = Trim(upload.GetParam("prefixTable"));
  // The query parameter is used only when the form field is missing or blank.
  if (prefix.empty()) prefix = Trim(req.Query("prefixTable"));
  if (prefix.empty() || !IsValidPrefix(prefix))
    return Envelope(res, 400, "99", "prefixTable wajib disertakan");
  try {
    // The file is processed before writeJSON is entered, so an exception leaves no half-written
    // reply and the catch below can still answer.
    writeJSON(res, 200, ProcessEtlerr(service_, upload.Filename, upload.Bytes, prefix));
  } catch (const std::exception& e) {
    Envelope(res, 400, "99", e.what());
  }
}

}  // namespace rovalt::slik
