#include "http/upload_reader.h"
#include "modules/events/events_module.h"
#include "modules/events/insidental_store.h"
#include "pkg/logger/logger.h"

namespace rovalt::events {
namespace {

using http::Request;
using http::Response;

class InsidentalPart : public EventPart {
 public:
  explicit InsidentalPart(const EventEnv& env) : store_(env), env_(env) {}

  void EnsureTables() override { store_.EnsureTables(); }

  void RegisterRoutes(http::Router& api) override {
    api.Group("/v1/insidental", [this](http::Router& r) {
      r.Get("/config", [this](Request&, Response& s) { Config(s); });
      r.Get("/list", [this](Request&, Response& s) { List(s); });
      r.Get("/detail", [this](Request& q, Response& s) { Detail(q, s); });
      r.Post("/save", [this](Request& q, Response& s) { Save(q, s); });
      r.Delete("/delete", [this](Request& q, Response& s) { Delete(q, s); });
      r.Post("/upload-doc",
             http::UploadBound(kMaxPdfBytes, [](Request&, Response& s) { Reply(s, "50", "berkas PDF melebihi batas 20 MiB"); }),
             [this](Request& q, Response& s) { Upload(q, s); });
      r.Delete("/delete-doc", [this](Request& q, Response& s) { DeleteDoc(q, s); });
      r.Get("/generate-txt", [this](Request& q, Response& s) { Generate(q, s); });
      r.Get("/download-zip", [this](Request& q, Response& s) { Download(q, s); });
    });
  }

 private:
  void Config(Response& s) {
    json::OrderedJson o;
    o["kode_jenis_usaha"] = "01";
    o["kode_sektor"] = "010201";
    o["sandi_bank"] = BankCode(env_);
    Reply(s, "00", "Sukses mengambil parameter insidental", std::move(o));
  }

  void List(Response& s) {
    try {
      Reply(s, "00", "Sukses mengambil daftar laporan insidental", store_.List());
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void Detail(Request& q, Response& s) {
    const std::string id = q.Query("id");
    if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
    try {
      Reply(s, "00", "Sukses mengambil detail laporan insidental", store_.Get(id).ToJson(true));
    } catch (const std::exception& e) {
      Reply(s, "04", "laporan tidak ditemukan: " + Cause(e));
    }
  }

  void Save(Request& q, Response& s) {
    json::Json body;
    try {
      body = ParseObject(q.body);
    } catch (const std::exception& e) {
      return Reply(s, "40", std::string("Format request tidak valid: ") + e.what());
    }
    try {
      const std::string id = store_.Save(body);
      ROVALT_LOG("📝 [INSIDENTAL] Laporan {} disimpan oleh {}", id, q.session_user.empty() ? "-" : q.session_user);
      Reply(s, "00", "Sukses menyimpan laporan insidental", store_.Get(id).ToJson(true));
    } catch (const InvalidInput& e) {
      Reply(s, "40", e.what());
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void Delete(Request& q, Response& s) {
    const std::string id = q.Query("id");
    if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
    try {
      store_.Delete(id);
      Reply(s, "00", "Sukses menghapus laporan insidental");
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void Upload(Request& q, Response& s) {
    json::Json body;
    std::string laporan, sandi, tanggal, name, content;
    try {
      body = ParseObject(q.body);
      laporan = TextMember(body, "laporan_id");
      sandi = TextMember(body, "sandi_laporan");
      tanggal = TextMember(body, "tanggal_kejadian");
      name = TextMember(body, "file_name");
      content = TextMember(body, "base64_content");
    } catch (const std::exception& e) {
      return Reply(s, "40", std::string("Format request upload tidak valid: ") + e.what());
    }
    try {
      Reply(s, "00", "Dokumen berhasil diunggah", store_.SaveDoc(laporan, sandi, tanggal, name, content).ToJson());
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void DeleteDoc(Request& q, Response& s) {
    const std::string id = q.Query("id");
    if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
    try {
      store_.DeleteDoc(id);
      Reply(s, "00", "Dokumen berhasil dihapus");
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void Generate(Request& q, Response& s) {
    const std::string id = q.Query("id");
    if (id.empty()) return Reply(s, "40", "Parameter id wajib diisi");
    try {
      const InsidentalFiles f = store_.Files(id);
      const ArchivePlan plan = PlanArchive(store_.documents(), {}, f.docs);
      json::OrderedJson o;
      o["txt_file_name"] = f.txt_name;
      o["txt_content"] = f.txt;
      o["zip_file_name"] = f.zip_name;
      o["total_items"] = f.total_items;
      o["total_docs"] = f.total_docs;
      o["missing_docs"] = plan.missing_docs;
      o["duplicate_docs"] = plan.duplicate_docs;
      Reply(s, "00", "File teks VOZAV berhasil di-generate", std::move(o));
    } catch (const std::exception& e) {
      Reply(s, "50", Cause(e));
    }
  }

  void Download(Request& q, Response& s) {
    const std::string id = q.Query("id");
    if (id.empty()) return PlainError(s, 400, "Parameter id wajib diisi");
    try {
      const InsidentalFiles f = store_.Files(id);
      const ArchivePlan plan = PlanArchive(store_.documents(), {utils::ArchiveEntry{f.txt_name, f.txt, {}}}, f.docs);
      ReplyArchive(s, plan, f.zip_name, "rovalt_lins_", "");
    } catch (const std::exception& e) {
      PlainError(s, 500, Cause(e));
    }
  }

  InsidentalStore store_;
  EventEnv env_;
};

}  // namespace

std::unique_ptr<EventPart> MakeInsidentalPart(const EventEnv& env) { return std::make_unique<InsidentalPart>(env); }

}  // namespace rovalt::events
