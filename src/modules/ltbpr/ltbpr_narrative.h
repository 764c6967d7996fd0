#pragma once
// The three ready-made paragraphs Form A0304 offers on non-performing loans (causes, the steps
// taken and planned, the target ratio with the board's oversight note), filled with the bank's
// name, the report year and the target; and the endpoint that serves them. Nothing is written.
// Thread-safe: the target record is copied per request, the settings lookup is thread-safe.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "modules/common/report_target.h"
#include "pkg/response/json.h"

namespace rovalt::ltbpr {

struct NplSuggestion {
  std::string kode_komponen, nama_komponen, uraian, keterangan;  // keterangan may be empty
};

// The three suggestions in code order; the third alone carries the oversight note. The target
// prints with two decimals and a point ("3.50%").
std::vector<NplSuggestion> NplSuggestions(const std::string& bank, int year, double target);

class NplNarrativeHandler {
 public:
  using SettingFn = std::function<std::string(const std::string&)>;
  NplNarrativeHandler(std::shared_ptr<service::ReportTargetHolder> target, SettingFn settings)
      : target_(std::move(target)), settings_(std::move(settings)) {}

  // POST generate-npl-narrative {prefixTable, targetNpl, gaya}: 200 {success, bprName, tahun,
  // nplGross, suggestions}; 400 {success false, error} for an unreadable body ("Payload JSON
  // tidak valid"), an empty prefix ("prefixTable wajib diisi") or one outside its pattern
  // ("prefixTable tidak valid: <as sent>"). The bank is the setting APP_NAMA_LEMBAGA, else the
  // first office's name by code, else "PT BPR"; the year the prefix's first four digits, else
  // the current year in western Indonesian time; the target `targetNpl` above 0, else 3.5.
  void Generate(http::Request& req, http::Response& res);

 private:
  std::string BankName();

  std::shared_ptr<service::ReportTargetHolder> target_;
  SettingFn settings_;
};

}  // namespace rovalt::ltbpr
