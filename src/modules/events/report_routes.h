#pragma once
// The nine routes that the insidental and SAFT reports share in shape: config, list, detail,
// save, delete, upload-doc, delete-doc, generate-txt and download-zip, over a store that answers
// in its own words.

#include <string>
#include <vector>

#include "http/router.h"
#include "modules/events/event_common.h"

namespace rovalt::events {

// The report is absent.
struct NotFound : Error {
  using Error::Error;
};

// The portal's text file and the documents bound for the archive of one report.
struct ReportFiles {
  std::string txt_name, txt, zip_name;
  size_t total_items = 0, total_docs = 0;
  std::vector<ArchiveDoc> docs;  // in stored order
};

// A report store behind the shared routes. Thread-safe; every call may throw: InvalidInput is
// answered 400 "40", NotFound 404 "04" (detail), anything else 500 "50" with Cause().
class DocReport {
 public:
  virtual ~DocReport() = default;
  virtual json::OrderedJson List() const = 0;
  virtual json::OrderedJson Detail(const std::string& id) const = 0;
  // Returns the saved report's id.
  virtual std::string Save(const json::Json& req) const = 0;
  virtual void Delete(const std::string& id) const = 0;
  // The upload body's members already checked to be texts; returns the document record.
  virtual json::OrderedJson Upload(const json::Json& req) const = 0;
  virtual void DeleteDoc(const std::string& id) const = 0;
  // Throws Error "laporan tidak ditemukan: …" or BadName.
  virtual ReportFiles Files(const std::string& id) const = 0;
  virtual const DocumentStore& documents() const = 0;
  virtual std::string BankCode() const = 0;
};

// What differs between the reports' replies.
struct ReportWords {
  const char* prefix;       // "/v1/insidental"
  const char* log_tag;      // "INSIDENTAL"
  const char* config;       // "Sukses mengambil parameter insidental"
  const char* list;
  const char* detail;
  const char* save;
  const char* remove;
  const char* generate;
  const char* upload_bad;   // "Format request upload tidak valid: "
  const char* run_prefix;   // run folder prefix of the archives
  std::vector<const char*> upload_members;  // the upload body's text members
};

// Registers the nine routes under `words.prefix` of the /api group. `store` outlives the router.
void RegisterReportRoutes(http::Router& api, const DocReport& store, const ReportWords& words);

}  // namespace rovalt::events
