#pragma once
// Form 00_8 (financial ratios) from the soundness rating's ratio history and ratio work paper,
// and Form 00_18 (cash flow statement) from the ledger at the month end and at the end of the
// year before.
//
// Each rewrites its table in one transaction on one connection, after every read is done.
// Calculators of the job control (worker_service.h): they report under "0008" and "0018",
// return normally when done and throw rovalt::Error on failure (after reporting "error").

#include <map>
#include <string>
#include <string_view>

#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

void HitungForm0008(const Job& job);
void HitungForm0018(const Job& job);

// The Form 00_8 positions a ratio work paper (JSON) fills, position → value as text, for every
// one of its nine ratios the paper holds as a number (zero and negative values included); a
// missing field gives nothing. Throws rovalt::Error for text that is not a JSON object.
std::map<std::string, std::string> WorkpaperRatios(std::string_view json_text);

}  // namespace rovalt::lapbul
