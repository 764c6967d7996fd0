#include "modules/obox/obox_forms.h"

#include <cctype>

namespace rovalt::obox {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

constexpr std::string_view kTablePart = "_";
constexpr size_t kMaxTableName = 64;

}  // namespace

const std::vector<ObxForm>& Forms() {
  static const std::vector<ObxForm> forms = {
      {"CR006", "Debitur Baru Plafon Terbesar", "cr006", "CR006-A", "obx_cr_006", "_temp",
       "no_rekening"},
      {"CR007", "Debitur Top-Up Plafon Terbesar", "cr007", "CR007-A", "obx_cr_007", "_temp",
       "no_rekening"},
      {"CR008", "Debitur Penurunan Baki Debet Terbesar", "cr008", "CR008-A", "obx_cr_008",
       "_temp", "no_rekening"},
      {"CR009", "Perubahan Kualitas Berdasarkan Baki Debet Terbesar", "cr009", "CR009-A",
       "obx_cr_009", "_temp", "no_rekening"},
      {"LQ003", "Nasabah dengan Dana Masuk Terbesar", "lq003", "LQ003-A", "obx_lq_003", "_temp",
       "no_cif"},
      {"LQ004", "Nasabah dengan Dana Keluar Terbesar", "lq004", "LQ004-A", "obx_lq_004", "_temp",
       "no_cif"},
      {"LQ005", "Pemantauan Cash Ratio Mingguan", "lq005", "LQ005-A", "obx_lq_005", "",
       "periode_data"},
      {"LQ006", "Pemantauan Loan to Deposit Ratio", "lq006", "LQ006-A", "obx_lq_006", "",
       "periode_data"},
      {"OP001", "Pemantauan Mutasi Kas Harian", "op001", "OP001-A", "obx_op_001", "_agg", "id"},
      {"OP002", "Pemantauan Penempatan pada Bank Lain", "op002", "OP002-A", "obx_op_002", "_temp",
       "no_rekening"},
      {"OP003", "Pengelolaan Buku Tabungan dan Bilyet Deposito", "op003", "OP003-A",
       "obx_op_003", "", "id"},
  };
  return forms;
}

const ObxForm* FindByCode(std::string_view code) {
  for (const auto& f : Forms())
    if (EqualsIgnoreCase(f.code, code)) return &f;
  return nullptr;
}

const ObxForm* FindByFormOjk(std::string_view form_ojk) {
  for (const auto& f : Forms())
    if (EqualsIgnoreCase(f.form_ojk, form_ojk) || EqualsIgnoreCase(f.form, form_ojk)) return &f;
  return nullptr;
}

bool IsValidPrefix(std::string_view prefix) {
  if (prefix.empty()) return false;
  if (prefix.size() + kTablePart.size() + kUnstructuredTemplate.size() > kMaxTableName)
    return false;
  for (unsigned char c : prefix)
    if (!(std::isalnum(c) || c == '_') || c > 0x7f) return false;
  return true;
}

std::string WorkTable(std::string_view prefix, const ObxForm& f) {
  return std::string(prefix) + std::string(kTablePart) + std::string(f.tmpl);
}

std::string SecondTable(std::string_view prefix, const ObxForm& f) {
  if (f.second.empty()) return "";
  return WorkTable(prefix, f) + std::string(f.second);
}

std::string UnstructuredTable(std::string_view prefix) {
  return std::string(prefix) + std::string(kTablePart) + std::string(kUnstructuredTemplate);
}

std::vector<std::string> ReportTables(std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& f : Forms()) out.push_back(WorkTable(prefix, f));
  out.push_back(UnstructuredTable(prefix));
  return out;
}

}  // namespace rovalt::obox
