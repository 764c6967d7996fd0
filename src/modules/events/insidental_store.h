#pragma once
// The insidental report: headers, their form 0100 lines and their form 0200 PDFs in three core
// tables and the document folder, and the portal's text file and archive built from them.
//
// Stateless over the pool set: every call asks for the current main pool. Thread-safe; each save
// and each delete is one transaction.

#include <optional>
#include <string>
#include <vector>

#include "modules/events/report_routes.h"

namespace rovalt::events {

// The 27 members of a form 0100 line after its id, in table, JSON and file order; `date` marks
// the ones the date cleaner handles.
struct ItemField {
  const char* name;
  bool date;
};
extern const ItemField kInsidentalItemFields[27];


struct InsidentalDoc {
  std::string id, sandi_laporan, tanggal_kejadian, keterangan_doc, nama_file, file_path;
  int64_t file_size = 0;
  std::string upload_date;
  json::OrderedJson ToJson() const;
};

struct InsidentalReport {
  // id, periode_data, tanggal_lapor, sandi_ljk, kode_sektor, kode_jenis_usaha, jenis_pelaporan,
  // nomor_surat, status, created_at, updated_at: in that order.
  std::vector<std::pair<std::string, std::string>> header;
  // Each line: its id, then the 27 members.
  std::vector<std::vector<std::string>> items;
  std::vector<InsidentalDoc> docs;

  const std::string& Get(std::string_view key) const;
  // The header alone (lists null) or the whole report.
  json::OrderedJson ToJson(bool with_lists) const;
};

class InsidentalStore : public DocReport {
 public:
  explicit InsidentalStore(const EventEnv& env) : env_(env), docs_("insidental") {}

  // CREATE TABLE IF NOT EXISTS of the three tables and the document folder. Throws on the first
  // failure.
  void EnsureTables() const;

  json::OrderedJson List() const override;  // headers, newest period first; null when none
  // Throws NotFound "id <id> tidak ada".
  InsidentalReport Get(const std::string& id) const;
  json::OrderedJson Detail(const std::string& id) const override { return Get(id).ToJson(true); }
  // The save of a decoded request body; returns the report id. Throws InvalidInput (400) for a
  // value that would feed a file name badly, Error (500) for a failed write (nothing changed).
  std::string Save(const json::Json& req) const override;
  // Rows in one transaction, then the files.
  void Delete(const std::string& id) const override;
  // Stores one PDF; a row that cannot be written takes its file with it.
  InsidentalDoc SaveDoc(const std::string& laporan_id, const std::string& sandi, const std::string& tanggal,
                        const std::string& file_name, const std::string& content) const;
  json::OrderedJson Upload(const json::Json& req) const override {
    return SaveDoc(TextMember(req, "laporan_id"), TextMember(req, "sandi_laporan"), TextMember(req, "tanggal_kejadian"),
                   TextMember(req, "file_name"), TextMember(req, "base64_content"))
        .ToJson();
  }
  void DeleteDoc(const std::string& doc_id) const override;

  ReportFiles Files(const std::string& id) const override;
  const DocumentStore& documents() const override { return docs_; }
  std::string BankCode() const override { return events::BankCode(env_); }

 private:
  EventEnv env_;
  DocumentStore docs_;
};

}  // namespace rovalt::events
