#pragma once
// The input rules and reply shapes every CRS endpoint shares: the year and delivery sequence,
// the institution's tax number before a calculation or export, the reply envelope
// {responseCode, responseDesc, responseData}, the download reply, and the mapping of a service
// failure to its code. Stateless and thread-safe.

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "http/chunk_writer.h"
#include "http/http_types.h"
#include "modules/crs/crs_records.h"
#include "modules/crs/crs_service.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::crs {

// A year as sent (trimmed): four digits; empty → the last completed year in Asia/Jakarta.
// Throws InvalidInput "tahun tidak valid: <as sent>".
std::string CheckTahun(std::string_view raw);
// The year in a JSON body member: a text as CheckTahun, a non-negative integer as its digits,
// absent or null the default; any other value throws InvalidInput with its JSON text.
std::string TahunOfJson(const json::Json& body, const char* key);
// A delivery sequence: one or two digits zero-padded to two, empty "01". Throws InvalidInput
// "urutan tidak valid: <as sent>".
std::string CheckUrutan(std::string_view raw);
// Throws InvalidInput "NPWP LK Pelapor belum diatur" unless the settings hold sixteen digits
// other than sixteen zeros (identities and exports would keep the zeros for good).
void RequireNpwp(const CrsConfig& cfg);

// The envelope with its status.
void writeJSON(http::Response& res, int status, const std::string& code, const std::string& desc,
               json::OrderedJson data = nullptr);
// 200 "00" with `desc` and `data`.
void writeOK(http::Response& res, const std::string& desc, json::OrderedJson data = nullptr);
// 200 "00" with `desc` and the list `next` reads, each record's JSON written as it is read (a
// list of many records is never held whole). `next(item)` gives the next record, false after
// the last one, from a query that has already run; no records answers null as writeOK does.
template <class Item, class Next>
void writeOKStream(http::Response& res, const std::string& desc, Next next);
// The text a user reads of a failure met while `doing` (e.g. "gagal membuat berkas XML CRS
// Domestik"): the system's own text (a rovalt::Error) as it stands; a database failure, or any
// other, as `doing`, ": " and the kind of refusal (service::DbCause), never the server's own
// words, which go to the log.
std::string FailureText(const std::exception& e, std::string_view doing);
// A service failure: InvalidInput 400 "40", anything else 500 "50", its FailureText as
// `responseDesc`.
void writeFailure(http::Response& res, const std::exception& e);

// 200 with the file read while it is sent, its Content-Type, Content-Disposition and
// Content-Length.
void writeDownload(http::Response& res, ExportFile file, const std::string& content_type);
// As for a file, the document written first to its own work file. Throws rovalt::Error when it
// cannot be written (nothing is answered then).
void writeDownload(http::Response& res, ExportDocument doc, const std::string& content_type);
// 500 with the text and a line end as a plain-text body (downloads carry no envelope).
void writeDownloadFailure(http::Response& res, const std::string& text);
inline constexpr const char* kXmlContentType = "application/xml; charset=utf-8";
inline constexpr const char* kXlsxContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The envelope's text before its data: `{"responseCode":…,"responseDesc":…,"responseData":`.
std::string envelopeHead(const std::string& code, const std::string& desc);

template <class Item, class Next>
void writeOKStream(http::Response& res, const std::string& desc, Next next) {
  // The first record is read before the reply commits to 200, so a read that fails at once
  // still answers its failure envelope.
  auto first = std::make_shared<Item>();
  if (!next(*first)) return writeOK(res, desc);
  res.Stream(200, "application/json",
             [first, next = std::move(next), head = envelopeHead("00", desc)](http::StreamSink& sink) mutable {
               http::ChunkWriter w{sink, {}, true};
               w.Add(head);
               w.Add("[");
               w.Add(json::Encode(ToJson(*first)));
               Item item;
               // A failure from here throws and cuts the reply short of its closing part, so the
               // page never takes a broken list for the whole one.
               while (w.ok && next(item)) {
                 w.Add(",");
                 w.Add(json::Encode(ToJson(item)));
               }
               w.Add("]}\n");
               w.Flush();
             });
}

// The request's context: its deadline.
Context RequestContext(const http::Request& req);

// Runs `work` (which writes the success reply); a failure becomes writeFailure.
template <class Work>
void Respond(http::Response& res, Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    writeFailure(res, e);
  }
}

}  // namespace rovalt::crs
