#pragma once
// The SLIK endpoints: parse the request, call SlikService, answer with the SLIK envelope.
// Stateless apart from the service; thread-safe.

#include <functional>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "modules/slik/slik_service.h"
#include "pkg/response/json.h"

namespace rovalt::slik {

// The SLIK reply writer: Content-Type "application/json", the status, the value and a newline.
void writeJSON(http::Response& res, int status, const json::OrderedJson& value);

class SlikHandler {
 public:
  // The name a write records as its creator, from the request's session.
  using WriterNameFn = std::function<std::string(const http::Request&)>;

  SlikHandler(SlikService& service, WriterNameFn writer_name)
      : service_(service), writer_name_(std::move(writer_name)) {}

  void CreateLaporan(http::Request& req, http::Response& res);
  void DeleteLaporan(http::Request& req, http::Response& res);
  void UpdateStatusLaporan(http::Request& req, http::Response& res);
  void GenerateTxtFolder(http::Request& req, http::Response& res);
  void GenerateExcelFolder(http::Request& req, http::Response& res);
  void ImportExcelFolder(http::Request& req, http::Response& res);

  // Send flags and the regulator's error file.
  void UpdateStatusKirimAll(http::Request& req, http::Response& res);
  void UpdateStatusKirimTable(http::Request& req, http::Response& res);
  void UpdateStatusKirimCascade(http::Request& req, http::Response& res);
  void UploadEtlerr(http::Request& req, http::Response& res);
  // Summaries and the history search.
  void GetResume(http::Request& req, http::Response& res);
  void GetResumeCore(http::Request& req, http::Response& res);
  void GetResumeLapbul(http::Request& req, http::Response& res);
  void GetHistory(http::Request& req, http::Response& res);
  // Raw segment tables.
  void RawSelect(http::Request& req, http::Response& res);
  void RawBulkInsert(http::Request& req, http::Response& res);
  void RawInsert(http::Request& req, http::Response& res);
  void RawUpdate(http::Request& req, http::Response& res);
  void RawDelete(http::Request& req, http::Response& res);
  void RawDeleteAll(http::Request& req, http::Response& res);
  // Written-off and charged-off registers.
  void GetDebiusRegistered(http::Request& req, http::Response& res);
  void SaveDebiusRegistered(http::Request& req, http::Response& res);
  void GetHapusTagihRegistered(http::Request& req, http::Response& res);
  void SaveHapusTagihRegistered(http::Request& req, http::Response& res);

  // The segment routes, with the segment's table template and key columns.
  void handleSegmentGet(http::Request& req, http::Response& res, const std::string& table,
                        const std::vector<std::string>& pks);
  void handleSegmentDistinct(http::Request& req, http::Response& res, const std::string& table);
  void handleSegmentPost(http::Request& req, http::Response& res, const std::string& table,
                         const std::vector<std::string>& pks);
  void handleSegmentDelete(http::Request& req, http::Response& res, const std::string& table,
                           const std::vector<std::string>& pks);
  void handleSegmentExport(http::Request& req, http::Response& res, const std::string& table,
                           const std::vector<std::string>& pks);

  // The largest workbook an import accepts, and the largest error file of the upload-file check.
  static constexpr size_t kMaxWorkbookBytes = size_t{256} << 20;
  static constexpr size_t kMaxErrorFileBytes = size_t{128} << 20;
  // The largest body of a bulk insert (a segment file's rows as JSON).
  static constexpr uint64_t kMaxBulkBodyBytes = uint64_t{512} << 20;

 private:
  SlikService& service_;
  WriterNameFn writer_name_;
};

// One route of the SLIK module: method, path below /api/slik, handler.
struct SlikRoute {
  const char* method;
  const char* path;
  void (SlikHandler::*handle)(http::Request&, http::Response&);
};

// The module's route table, one route a line.
extern const std::vector<SlikRoute> kSlikRoutes;

// The body bound of a route of the table: the upload routes' and the bulk insert's (413 "99" and
// the bound's text, from the request head), none for the others.
http::BodyBound SlikUploadBound(void (SlikHandler::*handle)(http::Request&, http::Response&));

}  // namespace rovalt::slik
