#pragma once
// The reference lists as the pickers read them: bare JSON lists of records with declared keys.
// Text that the pickers show (an account's or a customer's name) is "" where the database holds
// NULL, so one incomplete row never empties every picker; a row without its key cannot be picked
// and is left out (counted in the log). Other NULL columns answer null. Thread-safe.

#include <cstdint>
#include <string>

#include "modules/common/reference_repository.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// A whole list, already encoded.
struct LookupList {
  std::string json;     // "[{...},...]", "[]" when empty
  int64_t rows = 0;     // records in `json`
  int64_t skipped = 0;  // rows left out for a NULL key
};

class ReferenceService {
 public:
  explicit ReferenceService(repository::ReferenceRepository& repo) : repo_(repo) {}

  // {kode_perk, kode_induk, nama_perk, type_perk, g_or_d} by kode_perk.
  LookupList GetPerkiraan(const Context& ctx);
  // {nasabah_id, nama_nasabah, alamat, jenis_debitur} by nasabah_id.
  LookupList GetNasabah(const Context& ctx);
  // {no_rekening, nama_bank, no_alternatif, no_rekening_bank} by no_rekening.
  LookupList GetAba(const Context& ctx);

  // Each throws the repository's rovalt::Error; nothing of a failed list is answered.

 private:
  repository::ReferenceRepository& repo_;
};

}  // namespace rovalt::service
