#pragma once
// The upload files of a soundness-rating report for the regulator's portal: pipe-separated text
// files of the combined TKSBPRKS module (43 forms, the composite in form 0700) or of the older
// TKSAS, TKBPRKA and PRBPRKS modules, packed into one ZIP in a private run folder.
//
// Every line of every file ends with CR LF (the last one too); no byte-order mark, no trailer.
// The builders are pure and keep no state; a run touches only its own fresh folder, so runs may
// go on at the same time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/tks/tks_records.h"
#include "pkg/response/json.h"

namespace rovalt::tks {

struct GenerateVozavTxtRequest {
  std::string periode;
  std::string target_module;
};

struct GeneratedFileItem {
  std::string filename;   // bare name
  std::string form_code;  // "0000", "1001", "B0000", "A0000" …
  std::string category;   // "TKSBPRKS", "TKSAS", "TKBPRKA" or "PRBPRKS"
  std::string preview;    // the whole file
  int64_t size = 0;       // bytes of preview
};

struct GenerateVozavTxtResponse {
  std::string zip_filename;
  std::string download_url;
  std::vector<GeneratedFileItem> files;
};

// files null when the run wrote none.
json::OrderedJson ToJson(const GenerateVozavTxtResponse& r);

// The figures of the stored ratio work paper that the files carry (as stored, never invented).
struct VozavPaper {
  double roa = 0, bopo = 0, nim = 0;
  int peringkat_roa = 0, peringkat_bopo = 0;
  double rasio_kpmm = 0, rasio_modal_inti = 0;
  int peringkat_kpmm = 0, peringkat_modal_inti = 0;
  double rata_rata_total_aset = 0;
};

// The figures read from a stored work paper JSON ("rentabilitas", "kpmm"); nullopt when the text
// is empty or no JSON object. Missing or non-numeric members read 0.
std::optional<VozavPaper> VozavPaperFromStored(std::string_view stored_json);

// Values the bank configures for fixed lines (read per run from the settings).
struct VozavSettings {
  std::string nik_pejabat_2000;   // TKS_NIK_PEJABAT_2000: identity number, never logged
  std::string kota_pelatihan_2002;  // TKS_KOTA_PELATIHAN_2002
};

// `s` without white space at both ends: ASCII and the other Unicode white-space characters.
std::string_view TrimWhite(std::string_view s);
// "|" and line breaks become one space each (CR LF as one), then white space is trimmed.
std::string SanitizeText(std::string_view s);
// Trimmed and without "-": eight characters give "YYYY-MM-DD", anything else comes back as sent.
std::string FormatVozavDate(std::string_view s);
// The composite lines of form 0700 (no header), each ending CR LF. The paper's ratios are
// written as stored; only ratings of 0 or less take their defaults.
std::string buildForm0700Body(const TksFullData& report, const VozavPaper& paper);

// The files of a mode, built in memory, in the order of writing. Throws rovalt::InvalidInput
// "sandi bank tidak valid: <code>" for a bank code (trimmed, "600001" when empty) outside
// [A-Za-z0-9]{1,12}, and "kertas kerja rasio periode <YYYYMMDD> belum disimpan" for a mode
// that writes TKSBPRKS without `paper`.
struct VozavBuild {
  std::string zip_filename;
  std::vector<GeneratedFileItem> files;
};
VozavBuild BuildVozavFiles(const TksFullData& report, const std::optional<VozavPaper>& paper,
                           const std::string& mode, const VozavSettings& settings);

// Writes one file; returns "" or the cause of the failure. Tests replace it to make a write fail.
using VozavWriteFn = std::function<std::string(const std::string& path, std::string_view bytes)>;
// The default writer: a new file with mode 0600, every byte checked, closed checked.
std::string WriteVozavFile(const std::string& path, std::string_view bytes);
// Tests only: the writer of every run that is given none (empty restores the default).
void SetVozavWriterForTest(VozavWriteFn fn);

// The run folder prefix inside the system temp folder.
inline constexpr std::string_view kVozavRunPrefix = "tks_vozav_";

// A whole run: the files of BuildVozavFiles written into a new run folder
// (`<temp>/tks_vozav_<ns>`, created exclusively, mode 0700; `folder` when not empty) and the
// archive beside them (deflate, bare names, list order, no time). Before, run folders of this
// user older than 24 hours are removed. Throws rovalt::InvalidInput as BuildVozavFiles (nothing
// made) and rovalt::Error for a failed folder, write, entry or archive; then the run folder is
// removed. `write` empty: the test writer when one is set, else WriteVozavFile.
GenerateVozavTxtResponse GenerateVozavTxtFiles(const TksFullData& report, const std::optional<VozavPaper>& paper,
                                               const std::string& mode, const std::string& folder,
                                               const VozavSettings& settings, const VozavWriteFn& write = {});

// Download-name rule: (TKSBPRKS|VOZAV_TKS)_[A-Za-z0-9]{1,12}_[0-9]{8}.zip.
bool IsVozavZipName(std::string_view name);
// The archive of that name in the last run folder (by name) that holds it: only real folders
// "tks_vozav_" + digits owned by this user, no links followed; "" when none.
std::string FindVozavZip(const std::string& name);
// Removes run folders of this user whose time is older than `max_age_seconds`.
void SweepVozavRunFolders(int64_t max_age_seconds = 24 * 3600);

}  // namespace rovalt::tks
