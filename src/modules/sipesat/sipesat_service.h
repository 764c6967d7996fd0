#pragma once
// The customer list of the financial-intelligence register: the reporter id, one page of the
// customers a period selects with its summary, and the upload workbook of the whole period. It
// keeps no tables and no state of its own: every call reads the core table `nasabah` live on the
// pool set's current main pool, so a reconnect needs no re-pointing.
//
// Thread-safe: calls share only the settings cache, which guards itself.

#include <functional>
#include <string>

#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/sipesat/sipesat_rules.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::sipesat {

struct SipesatSummary {
  int64_t total_nasabah = 0, total_perorangan = 0, total_korporasi = 0;
  std::string min_tgl_register, max_tgl_register, periode_desc;
};

// What a page read served besides its records.
struct SipesatPage {
  SipesatSummary summary;
  int page = 1;
  int64_t records = 0;
};

class SipesatService {
 public:
  // Every argument outlives the service.
  SipesatService(db::DBPool& pool, service::SysParamService& sysparam,
                 service::ParameterService& parameters)
      : pool_(pool), sysparam_(sysparam), parameters_(parameters) {}

  // The first of SIPESAT_ID_PJK, LBI_SANDI_BANK, APP_SANDI_BANK not empty after trimming,
  // trimmed; "" when none is set (no id is ever made up: it would stand in a regulator's file).
  std::string GetIDPJK(const Context& ctx);

  // Stores SIPESAT_ID_PJK (trimmed) and drops it from the settings cache. Throws rovalt::Error
  // "ID PJK tidak boleh kosong", "ID PJK hanya boleh berisi huruf dan angka", "koneksi database
  // utama tidak tersedia" or the database's error; on any failure the stored id is unchanged.
  void SetIDPJK(const Context& ctx, const std::string& id);

  // The summary of every row the filter selects, then its page, each record handed to
  // `on_record` in the page's order as it is read. Throws InvalidInput for a bad date, else
  // rovalt::Error "koneksi database utama tidak aktif", "gagal menghitung summary nasabah: …"
  // or "gagal mengambil data nasabah: …" (a NULL number or name included): the caller then
  // discards whatever records it was handed.
  SipesatPage GetNasabahList(const Context& ctx, const SipesatFilter& f,
                             const std::function<void(const SipesatRecord&)>& on_record);

  // Writes the upload workbook of the filter's period (search and paging ignored) to `path`, in
  // constant memory, and returns its file name. Throws InvalidInput "ID PJK belum diatur", "ID
  // PJK tidak valid untuk nama berkas: <id>" or a bad date; else rovalt::Error "database utama
  // tidak aktif", "gagal query data export sipesat: …" or "gagal write excel file: …", leaving
  // nothing at `path`.
  std::string ExportSipesatExcel(const Context& ctx, int batch, const SipesatFilter& f,
                                 const std::string& path);

 private:
  db::DBPool& pool_;
  service::SysParamService& sysparam_;
  service::ParameterService& parameters_;
};

// The ten headings of the upload sheet, in column order.
extern const std::vector<std::string> kUploadHeadings;

}  // namespace rovalt::sipesat
