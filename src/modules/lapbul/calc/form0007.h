#pragma once
// Form 00_7, the borrowings received: one row per borrowing with a positive balance at the month
// end, its unamortised costs from one grouped read of the amortisation transactions.

#include <cstdint>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// One borrowing as read: texts as the core holds them, amounts as DECIMAL texts.
struct AbpItem {
  std::string no_rek, gol_kred, s_bank, lok_bank, s_bpr, jns, hub, t_mulai, t_jt, sb_cara, jns_ag,
      kd_ktr, bd, sb, jml_pinj, nom_ag;
};

const std::vector<std::string>& Form0007ColumnNames();

// A borrowing's date text: ten or more characters give the first ten, exactly eight are read as
// YYYYMMDD; anything else is absent (NULL).
db::Value Form0007Date(const std::string& raw);

// The row of one borrowing; `cost` is its unamortised costs in whole rupiah. `with_office` adds
// the office column (the report's table may lack it).
std::vector<db::Value> DeriveForm0007Row(const AbpItem& a, bool plafond_is_balance, int64_t cost,
                                         bool with_office);

// The single-mode calculator: the form is replaced in one transaction, or left as it was.
void HitungForm0007Task(const Job& job);

}  // namespace rovalt::lapbul::calc
