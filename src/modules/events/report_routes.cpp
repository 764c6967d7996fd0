/*
 * Binds a DocReport store to its HTTP routes, with the texts that differ between reports coming
 * from ReportWords. The handlers check the request, call the store and turn exceptions into reply
 * codes, so the store itself knows nothing of HTTP. The JSON routes answer in the shared envelope,
 * while the ZIP download answers with the archive or a plain error. Handlers keep no state between
 * requests beyond the store pointer and their copy of the words.
 */
#include "modules/events/report_routes.h"

#include "http/upload_reader.h"
#include "pkg/logger/logger.h"

namespace rovalt::events {
namespace {

using http::Request;
using http::Response;

// Runs `work`, answering its failure in the envelope: bad input 400, anything else `code`.
template <class Fn>
void Guard(Response& s, const char* code, Fn&& work) {
  // Handlers are tried in order, so InvalidInput stands before the general one to keep its "40"
  // answer.
  try {
    work();
  } catch (const InvalidInput& e) {
    Reply(s, "40", e.what());
  } catch (const std::exception& e) {
    Reply(s, code, Cause(e));
  }
}

}  // namespace

void RegisterReportRoutes(http::Router& api, const DocReport& store, const ReportWords& words) {
  // The handlers run long after this call returns. The store is held by pointer and must stay at
  // its address; the words are copied because callers may pass a temporary. The copy still holds
  // plain char pointers, so the texts themselves must live as long as the routes, as string
  // literals do.
  const DocReport* st = &store;
  const ReportWords w = words;
  api.Group(words.prefix, [st, w](http::Router& r) {
    r.Get("/config", [st, w](Request&, Response& s) {
      json::OrderedJson o;
      o["kode_jenis_usaha"] = "01";
      o["kode_sektor"] = "010201";
      o["sandi_bank"] = st->BankCode();
      Reply(s, "00", w.config, std::move(o));
    });
    r.Get("/list", [st, w](Request&, Response& s) { Guard(s, "50", [&] { Reply(s, "00", w.list, st->List()); }); });
    r.Get("/detail", [st, w](Request& q, Response& s) {
      const std::string id = q.Query("id");
      if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
      try {
        Reply(s, "00", w.detail, st->Detail(id));
      } catch (const std::exception& e) {
        Reply(s, "04", "laporan tidak ditemukan: " + Cause(e));
      }
    });
    r.Post("/save", [st, w](Request& q, Response& s) {
      json::Json body;
      // Parsing has a try block of its own, so any failure in it is a malformed request. Errors of
      // the store are sorted by type in the block below.
      try {
        body = ParseObject(q.body);
      } catch (const std::exception& e) {
        return Reply(s, "40", std::string("Format request tidak valid: ") + e.what());
      }
      try {
        const std::string id = st->Save(body);
        ROVALT_LOG("📝 [{}] Laporan {} disimpan oleh {}", w.log_tag, id, q.session_user.empty() ? "-" : q.session_user);
        // The reply is read back from the store, so it shows the values as saved, with ids and
        // defaults filled in.
        Reply(s, "00", w.save, st->Detail(id));
      } catch (const BadBody& e) {
        // BadBody comes from the store when a member has the wrong shape. It gets the same prefix
        // as a parse failure above.
        Reply(s, "40", std::string("Format request tidak valid: ") + e.what());
      } catch (const InvalidInput& e) {
        Reply(s, "40", e.what());
      } catch (const std::exception& e) {
        Reply(s, "50", Cause(e));
      }
    });
    r.Delete("/delete", [st, w](Request& q, Response& s) {
      const std::string id = q.Query("id");
      if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
      Guard(s, "50", [&] {
        st->Delete(id);
        Reply(s, "00", w.remove);
      });
    });
    // The size bound has its own reply, so an oversized body is answered in the envelope as well.
    r.Post("/upload-doc",
           http::UploadBound(kMaxPdfBytes, [](Request&, Response& s) { Reply(s, "50", "berkas PDF melebihi batas 20 MiB"); }),
           [st, w](Request& q, Response& s) {
             json::Json body;
             try {
               body = ParseObject(q.body);
               // TextMember is called for its exception alone and its result is dropped. A member
               // of the wrong type is thus answered "40" here, whereas a failure inside Upload is
               // answered "50".
               for (const char* m : w.upload_members) TextMember(body, m);
             } catch (const std::exception& e) {
               return Reply(s, "40", std::string(w.upload_bad) + e.what());
             }
             try {
               Reply(s, "00", "Dokumen berhasil diunggah", st->Upload(body));
             } catch (const std::exception& e) {
               Reply(s, "50", Cause(e));
             }
           });
    r.Delete("/delete-doc", [st](Request& q, Response& s) {
      const std::string id = q.Query("id");
      if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
      Guard(s, "50", [&] {
        st->DeleteDoc(id);
        Reply(s, "00", "Dokumen berhasil dihapus");
      });
    });
    r.Get("/generate-txt", [st, w](Request& q, Response& s) {
      const std::string id = q.Query("id");
      if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
      try {
        const ReportFiles f = st->Files(id);
        // The plan is made without generated entries and nothing is sent from it. It serves to
        // report missing and duplicate documents before the user downloads.
        const ArchivePlan plan = PlanArchive(st->documents(), {}, f.docs);
        json::OrderedJson o;
        o["txt_file_name"] = f.txt_name;
        o["txt_content"] = f.txt;
        o["zip_file_name"] = f.zip_name;
        o["total_items"] = f.total_items;
        o["total_docs"] = f.total_docs;
        o["missing_docs"] = plan.missing_docs;
        o["duplicate_docs"] = plan.duplicate_docs;
        Reply(s, "00", w.generate, std::move(o));
      } catch (const std::exception& e) {
        Reply(s, "50", Cause(e));
      }
    });
    r.Get("/download-zip", [st, w](Request& q, Response& s) {
      const std::string id = q.Query("id");
      if (id.empty()) return PlainError(s, 400, "Parameter id wajib diisi");
      try {
        const ReportFiles f = st->Files(id);
        // Here the text file is passed as a generated entry, held in memory, next to the stored
        // documents.
        const ArchivePlan plan = PlanArchive(st->documents(), {utils::ArchiveEntry{f.txt_name, f.txt, {}}}, f.docs);
        ReplyArchive(s, plan, f.zip_name, w.run_prefix, "");
      } catch (const std::exception& e) {
        PlainError(s, 500, Cause(e));
      }
    });
  });
}

}  // namespace rovalt::events
