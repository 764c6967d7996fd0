/*
 * Plugs the SAFT store into the shared report routes as an event part. SaftPart owns the store,
 * and the registered handlers keep a pointer to it, so the part has to outlive the router.
 */
#include "modules/events/events_module.h"
#include "modules/events/saft_store.h"

namespace rovalt::events {
namespace {

class SaftPart : public EventPart {
 public:
  explicit SaftPart(const EventEnv& env) : store_(env) {}

  void EnsureTables() override { store_.EnsureTables(); }

  void RegisterRoutes(http::Router& api) override {
    // The words are matched to ReportWords by position. Nearly all are char pointers, so a
    // reordered struct would still compile with the texts shifted. The last list names the five
    // members that SaftStore::Upload reads.
    RegisterReportRoutes(api, store_,
                         {"/v1/saft", "SAFT", "Sukses mengambil parameter SAFT", "Sukses mengambil daftar laporan SAFT",
                          "Sukses mengambil detail laporan SAFT", "Sukses menyimpan laporan SAFT",
                          "Sukses menghapus laporan SAFT", "File teks VOZAV SAFT berhasil di-generate",
                          "Format upload tidak valid: ", "rovalt_saft_",
                          {"laporan_id", "kode_form", "id_kejadian_fraud", "file_name", "base64_content"}});
  }

 private:
  SaftStore store_;
};

}  // namespace

std::unique_ptr<EventPart> MakeSaftPart(const EventEnv& env) { return std::make_unique<SaftPart>(env); }

}  // namespace rovalt::events
