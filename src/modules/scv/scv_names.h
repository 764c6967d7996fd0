#pragma once
// The SCV names every file of the module builds on: the form codes and their templates in the
// fixed order (customers, liabilities, deposits, joint shares: creation, export and upload
// files all follow it), the calculation codes, the report's table names and the checks a
// prefix or period from a request must pass before it names a table.
//
// A name built here is a bare identifier; it reaches SQL only through db::QuoteIdent.

#include <array>
#include <string>
#include <string_view>

namespace rovalt::scv {

// The register's module code; the only one the SCV endpoints write or touch.
inline constexpr std::string_view kModuleCode = "SCV";

struct ScvForm {
  std::string_view code;  // upload file and table registry: DN, DK, DSN, DSJ
  std::string_view tmpl;  // template in the core database, and the working table's suffix
  std::string_view path;  // the form's data routes under /api/scv
};

inline constexpr std::array<ScvForm, 4> kForms = {{
    {"DN",  "scv_nasabah",        "nasabah"},
    {"DK",  "scv_kewajiban",      "kewajiban"},
    {"DSN", "scv_simpanan",       "simpanan"},
    {"DSJ", "scv_simpanan_joint", "simpananjoint"},
}};

// The calculation codes, compared exactly; the page runs them in this order.
inline constexpr std::array<std::string_view, 4> kCalcCodes = {"DN", "DK", "DS", "updateData"};

// "<prefix>_<template>", in the reporting database.
inline std::string WorkingTable(std::string_view prefix, std::string_view tmpl) {
  return std::string(prefix) + "_" + std::string(tmpl);
}

// "<periode>_0_<template>": the routine report's table of a six-digit period.
inline std::string RoutineTable(std::string_view periode, std::string_view tmpl) {
  return std::string(periode) + "_0_" + std::string(tmpl);
}

// Six digits whose last two are a month 01–12.
bool IsValidPeriode(std::string_view periode);

// A report prefix: a valid period, "_" and a kind digit 0–3 (202512_0).
bool IsValidPrefix(std::string_view prefix);

// The month before a six-digit period (202601 → 202512; month 00 also gives the year before);
// any other text is its own previous period.
std::string PreviousPeriode(std::string_view periode);

// "Pelaporan Rutin", "Koreksi Pertama" … for kinds "0"–"3"; "" otherwise.
std::string_view KindName(std::string_view kind);
// "Periode Bulanan" (M), "Periode Semesteran" (S), "Sewaktu-waktu" (D); "" otherwise.
std::string_view SendingPeriodName(std::string_view code);
// "Januari" … "Desember" for 1–12; "" otherwise.
std::string_view MonthName(int month);

}  // namespace rovalt::scv
