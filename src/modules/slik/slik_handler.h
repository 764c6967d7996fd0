#pragma once
// The SLIK endpoints: parse the request, call SlikService, answer with the SLIK envelope.
// Stateless apart from the service; thread-safe.

#include <functional>
#include <string>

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

  // The largest workbook an import accepts.
  static constexpr size_t kMaxWorkbookBytes = size_t{256} << 20;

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

}  // namespace rovalt::slik
