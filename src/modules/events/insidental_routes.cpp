/*
 * Connects the insidental store to the shared report routes. The part owns the store, creates the
 * tables through it and hands it to RegisterReportRoutes together with the mount path and the
 * response texts.
 */
#include "modules/events/events_module.h"
#include "modules/events/insidental_store.h"

namespace rovalt::events {
namespace {

class InsidentalPart : public EventPart {
 public:
  explicit InsidentalPart(const EventEnv& env) : store_(env) {}

  void EnsureTables() override { store_.EnsureTables(); }

  void RegisterRoutes(http::Router& api) override {
    // The five member names at the end of the list are the ones InsidentalStore::Upload reads from
    // the request, so the two change together.
    RegisterReportRoutes(api, store_,
                         {"/v1/insidental", "INSIDENTAL", "Sukses mengambil parameter insidental",
                          "Sukses mengambil daftar laporan insidental", "Sukses mengambil detail laporan insidental",
                          "Sukses menyimpan laporan insidental", "Sukses menghapus laporan insidental",
                          "File teks VOZAV berhasil di-generate", "Format request upload tidak valid: ", "rovalt_lins_",
                          {"laporan_id", "sandi_laporan", "tanggal_kejadian", "file_name", "base64_content"}});
  }

 private:
  InsidentalStore store_;
};

}  // namespace

std::unique_ptr<EventPart> MakeInsidentalPart(const EventEnv& env) { return std::make_unique<InsidentalPart>(env); }

}  // namespace rovalt::events
