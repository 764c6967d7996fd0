// The CRS deliverables' endpoints: the three downloads. A refused input answers 400 and any
// other failure 500, both with the plain text the screen shows (a download has no envelope);
// a database's own message never reaches it.

#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_handler.h"

namespace rovalt::crs {

namespace {

// `doing` names the file in a failure's text ("gagal membuat berkas …").
template <class Export>
void Download(http::Request& q, http::Response& s, const char* content_type, const char* doing,
              Export&& run) {
  try {
    writeDownload(s, run(RequestContext(q), q.Query("tahun"), q.Query("urutan")), content_type);
  } catch (const InvalidInput& e) {
    s.SetHeader("Content-Type", "text/plain; charset=utf-8");
    s.WriteHeader(400);
    s.Write(std::string(e.what()) + "\n");
  } catch (const std::exception& e) {
    writeDownloadFailure(s, FailureText(e, doing));
  }
}

}  // namespace

void CrsHandler::ExportDomestikXML(http::Request& q, http::Response& s) {
  Download(q, s, kXmlContentType, "gagal membuat berkas XML CRS Domestik",
           [&](const Context& c, const std::string& t, const std::string& u) {
    return svc_.ExportDomestikXML(c, t, u);
  });
}

void CrsHandler::ExportDomestikExcel(http::Request& q, http::Response& s) {
  Download(q, s, kXlsxContentType, "gagal membuat berkas Excel CRS Domestik",
           [&](const Context& c, const std::string& t, const std::string& u) {
    return svc_.ExportDomestikExcel(c, t, u);
  });
}

void CrsHandler::ExportInternasionalXML(http::Request& q, http::Response& s) {
  Download(q, s, kXmlContentType, "gagal membuat berkas XML CRS Internasional",
           [&](const Context& c, const std::string& t, const std::string& u) {
    return svc_.ExportInternasionalXML(c, t, u);
  });
}

}  // namespace rovalt::crs
