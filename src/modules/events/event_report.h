#pragma once
// The nine routes that PKAP/EKAP and LSF share (config, list, detail, save, delete, upload-doc,
// delete-doc, generate-txt, download-zip), over a ReportStore and the document store, with what
// differs between the two reports given as data and two functions.

#include <functional>
#include <string>
#include <vector>

#include "modules/events/event_common.h"
#include "modules/events/event_store.h"

namespace rovalt::events {

// One report's text files and the names of its archive and document entries, built from the
// report as Detail reads it. Throws BadName for a name component that is not letters and digits.
struct BuiltFiles {
  std::vector<FormPreview> previews;
  std::string zip_name;
  std::function<std::string(const std::string& kode_form, const std::string& file_ext)> entry_name;
};

struct ReportKindDef {
  const ReportSchema* schema = nullptr;
  std::string doc_kind;    // the documents' folder under vozav/ ("pkap", "lsf")
  std::string mount;       // "/v1/pkap"
  std::string list_param;  // the list's kind filter ("jenis", "kode_laporan")
  std::string config_desc, list_desc, detail_desc, saved_desc, save_error, deleted_desc, txt_desc;
  std::string header_error;              // prefix of a failed header statement
  std::vector<std::string> form_errors;  // per form of the schema (the single form first)
  // Checks the report's kind and the fields that feed names (InvalidInput "<field> tidak valid:
  // <v>") and fills the kind's defaults; ids, stamps and the bank code are set by the caller.
  std::function<void(Row& report)> prepare;
  // Fills the default of each row of form `key` (the component code).
  std::function<void(std::string_view key, Row& row)> prepare_row;
  std::function<BuiltFiles(const Row& report, const std::string& bank)> build;
};

// `value` in the empty (or blank) member `key`.
void FillBlank(Row& report, const char* key, const char* value);
// The submission kind upper-cased in place, refused unless R or K.
void NormalizeSubmission(Row& report);

class ReportRoutes : public EventPart {
 public:
  ReportRoutes(const EventEnv& env, ReportKindDef kind);

  void EnsureTables() override;
  void RegisterRoutes(http::Router& api) override;

  // The report as saved and read back; throws InvalidInput for a refused body (the message as the
  // reply carries it, "Format JSON tidak valid: …" for a body of the wrong shape) and the
  // store's failure otherwise.
  Row Save(const std::string& body);

 private:
  void Config(http::Request& req, http::Response& res);
  void List(http::Request& req, http::Response& res);
  void Detail(http::Request& req, http::Response& res);
  void SaveRoute(http::Request& req, http::Response& res);
  void Delete(http::Request& req, http::Response& res);
  void UploadDoc(http::Request& req, http::Response& res);
  void DeleteDoc(http::Request& req, http::Response& res);
  void GenerateTxt(http::Request& req, http::Response& res);
  void DownloadZip(http::Request& req, http::Response& res);

  // The texts and the readable documents of `report` for its archive, with the documents that
  // cannot go in.
  ArchivePlan Plan(const Row& report, const BuiltFiles& files) const;

  EventEnv env_;
  ReportKindDef kind_;
  ReportStore store_;
  DocumentStore docs_;
};

}  // namespace rovalt::events
