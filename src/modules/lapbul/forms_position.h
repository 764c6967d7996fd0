#pragma once
// Forms 09 (other assets), 10 (immediate liabilities) and 14 (other liabilities) of a LAPBUL
// report from the month-end ledger, with the detail forms 09_1 and 14_1 that break a large
// "others" position of each office down into ledger accounts.
//
// The head office's rows ("001") are the report table's permanent position rows: a run keeps
// them with their ids (Form 09: ids 1–13, Form 14: ids up to 22, Form 10: all), zeroes and
// recomputes them in place, and adds one row per position for every other office. A run
// rewrites its form and the form's detail table in one transaction on one connection, so a
// failure of either leaves both as they were.
//
// Calculators of the job control (worker_service.h): they report under "09", "10" or "14"
// whichever of the form's codes started the job, return normally when done and throw
// rovalt::Error on failure (after reporting "error" under their key).

#include <cstddef>
#include <string>
#include <string_view>

#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

void HitungForm09(const Job& job);
void HitungForm10(const Job& job);
void HitungForm14(const Job& job);

// The first `chars` characters of UTF-8 text (a character of several bytes stays whole; a stray
// continuation byte belongs to the character before it).
std::string CutCharacters(std::string_view text, size_t chars);

}  // namespace rovalt::lapbul
