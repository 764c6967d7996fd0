#pragma once
// PKAP (appointment of the public accountant) and EKAP (its yearly evaluation): the six tables
// as data, and the portal's two text files per report with the names of the ZIP and its entries.
// The builders are pure: they read the report as the store answers it (JSON, keys = columns).

#include <string>
#include <vector>

#include "modules/events/event_rows.h"

namespace rovalt::events {

inline constexpr std::string_view kPkapReportTable = "rovalt_pkap_laporan";
inline constexpr std::string_view kPkapDocTable = "rovalt_pkap_dokumen";

// Header columns after `id`, in table order.
const std::vector<Column>& PkapHeaderColumns();
// Form 0101 of PKAP (one object `pkap_form_0101`), then the three row lists.
const RowTable& PkapForm0101();
const std::vector<RowTable>& PkapRowForms();  // pkap_form_0103, ekap_form_0101, ekap_form_0103

// Values derived once per report for names and header lines. Every name component is checked
// (rovalt::Error "nama berkas tidak valid: <field> <value>").
struct PkapNames {
  bool pkap = false;       // PKAP forms; every other kind is written with the EKAP forms
  std::string kind;        // jenis_laporan upper-cased (archive and document names)
  std::string file_kind;   // "PKAP" or "EKAP" (text file names and headers)
  std::string frequency;   // "A" for EKAP, else "I"
  std::string submission;  // jenis_penyampaian upper-cased, "R" when empty
  std::string period;      // periode as digits, at most 8
  std::string bank;        // stored sandi_ljk, else `bank_fallback`
  std::string business;    // "02" for sectors 010202 and 010102, else "01"
  std::string sector;      // sektor_ljk as stored
  std::string correction;  // nomor_surat_koreksi, empty for a routine report
  std::string flag;        // flag_emiten as stored
  std::string issuer;      // kode_emiten, empty for flag "0"
  std::string total;       // total_aset as a whole number
};

PkapNames PkapNamesOf(const Row& report, const std::string& bank_fallback);

// The two files, form 0101 first.
std::vector<FormPreview> PkapPreviews(const Row& report, const PkapNames& n);

// "<kind>_<bank>_<period>.zip".
std::string PkapZipName(const PkapNames& n);
// "<kind>-<kode_form>-<submission>-<frequency>-<period>-<bank>-<business><file_ext>".
std::string PkapDocEntryName(const PkapNames& n, const std::string& kode_form,
                             const std::string& file_ext);

}  // namespace rovalt::events
