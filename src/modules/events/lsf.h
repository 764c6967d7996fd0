#pragma once
// LSF (sustainable finance: the yearly plan RAKB, its realisation LAKB and the quarterly LSFQ):
// the thirteen tables as data, and the portal's text files per due form with the names of the
// ZIP and its entries. The builders are pure: they read the report as the store answers it.

#include <string>
#include <vector>

#include "modules/events/event_rows.h"

namespace rovalt::events {

inline constexpr std::string_view kLsfReportTable = "rovalt_lsf_laporan";
inline constexpr std::string_view kLsfDocTable = "rovalt_lsf_docs";

// Header columns after `id`, in table order.
const std::vector<Column>& LsfHeaderColumns();
// The eleven forms in the order R01 … R05, L01 … L03, U01, T1, T2.
const std::vector<RowTable>& LsfForms();

// Values derived once per report (name components checked: rovalt::Error
// "nama berkas tidak valid: <field> <value>").
struct LsfNames {
  std::string file_code;    // RAKBA, LAKBA, or the code upper-cased (LSFQ)
  std::string kode;         // kode_laporan upper-cased
  std::string period_code;  // as stored
  std::string digits;       // periode_data without "-" and "/", at most 8
  std::string header_date;  // YYYY-MM-DD when the period has 8 digits
  std::string submission;   // upper-cased, "R" when empty
  std::string bank;         // stored sandi_ljk, else `bank_fallback`
  std::string sector;       // kode_sektor as stored
  std::string business;     // kode_jenis_usaha as stored
  std::string flag;         // "0" routine, else "1"
  std::string letter;       // nomor_surat trimmed, empty for a routine report
};

LsfNames LsfNamesOf(const Row& report, const std::string& bank_fallback);

// One file per due form in the order T1, T2, U01, R01, L01, L02, L03: a form with rows, and T1
// and T2 always for LSFQ; R02 to R05 never.
std::vector<FormPreview> LsfPreviews(const Row& report, const LsfNames& n);

// "<file code>_<bank>_<digits>.zip".
std::string LsfZipName(const LsfNames& n);
// "<file code>-<kode_form>-<submission>-<period code>-<digits>-<bank>-<business><file_ext>".
std::string LsfDocEntryName(const LsfNames& n, const std::string& kode_form, const std::string& file_ext);

// The trimmed text without "-" and "/": 8 characters become YYYY-MM-DD, others stay stripped;
// a real DD/MM/YYYY date is read day first.
std::string FormatLsfDashDate(std::string_view s);

}  // namespace rovalt::events
