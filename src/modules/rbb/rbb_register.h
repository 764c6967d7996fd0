#pragma once
// The register of plans and realisation reports: creating one (its register row and its tables,
// optionally copied from an earlier report), listing, correcting and deleting them. Free
// functions over the service; only rows coded RBBPRK27/REBPRK27 are ever read or changed, since
// the register and the prefixes are shared with the other report modules.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "modules/rbb/rbb_service.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

// After merging the aliases; `dibuat_oleh` is the session's writer, never the body's.
struct CreateLaporanRequest {
  int64_t tahun = 0;
  int64_t bulan = 0;
  std::string kode_laporan = "RBBPRK27";
  std::string jenis_pelaporan = "0";
  int64_t modal_inti = 0;
  std::string nomor_surat;
  std::string dibuat_oleh = "System";
  std::string duplikasi_data;
};

struct UpdateLaporanRequest {
  int64_t id = 0;
  std::string jenis_pelaporan;
  int64_t modal_inti = 0;
  std::string nomor_surat;
};

// Throws rovalt::InvalidInput for a refusal of the caller's input (a bad kind, source prefix,
// code, or a "|" in the letter number: nothing written), rovalt::Error for the rest ("Tahun
// pelaporan wajib diisi", an existing report, a failed insert). Returns the 16-key object.
nlohmann::ordered_json CreateLaporan(RbbService& svc, const Context& ctx,
                                     const CreateLaporanRequest& req);

// Creates the kind's tables of `prefix` in the reporting database and fills them from the
// tables of `source_prefix` (by the columns both share, ids included) or else from the masters;
// PDF tables stay empty. Never throws: each failure is logged. Both prefixes must be checked.
void duplicateDataToTables(RbbService& svc, const Context& ctx, std::string_view kode_laporan,
                           std::string_view prefix, std::string_view source_prefix);

// The 22-key objects, newest period first. A code other than the module's two gives an empty
// list. Throws rovalt::Error when the register cannot be read.
nlohmann::ordered_json GetLaporanList(RbbService& svc, const Context& ctx,
                                      std::string_view kode_laporan);

NoSuratParts parseNoSuratAndModal(std::string_view no_surat);

// InvalidInput for a bad kind or a "|" in the letter number; an id naming no row of this module
// changes nothing.
void UpdateLaporan(RbbService& svc, const Context& ctx, const UpdateLaporanRequest& req);

// A plan or realisation report registered on `prefix`; NotFound "laporan dengan prefix %s tidak
// ditemukan" otherwise (and "gagal membaca register laporan: …" when the register cannot be
// read). Asked before anything is made or stored for a prefix: a table made for a prefix of no
// report would be found by a report created on it later.
void RequireReportOnPrefix(RbbService& svc, const std::string& prefix);

// Drops the report's tables and its register row. Error "laporan dengan ID %d tidak ditemukan:
// <cause>" when the id names no row of this module (nothing dropped then).
void DeleteLaporan(RbbService& svc, const Context& ctx, int64_t id);

}  // namespace rovalt::rbb
