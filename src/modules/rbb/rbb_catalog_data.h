#pragma once
// The catalogue's tables as plain rows; rbb_catalog.cpp builds the FormMeta values from them once.

#include <string>
#include <utility>
#include <vector>

#include "modules/rbb/rbb_catalog.h"

namespace rovalt::rbb::data {

enum FormKind { kTable, kNarrative, kPdf };

struct ColumnRow {
  const char* column;
  const char* label;
  bool in_txt;  // written into the text file's detail lines
};
struct ColumnSet {
  std::string name;
  std::vector<ColumnRow> columns;
};
struct FormRow {
  const char* code;
  const char* name;
  const char* table;
  FormKind kind;
  const char* footer_label;
  const char* footer_f02_label;
  int max_rows;
  const char* column_set;  // a ColumnSet name
};

extern const std::vector<ColumnSet> kColumnSets;
extern const std::vector<FormRow> kRbbForms;
extern const std::vector<FormRow> kRebForms;
extern const std::vector<NarrativeSandiMeta> kNarrative0100;
extern const std::vector<NarrativeSandiMeta> kNarrative0200;
extern const std::vector<NarrativeSandiMeta> kNarrative0500;
extern const std::vector<NarrativeSandiMeta> kNarrativeReb0200;
extern const std::vector<std::string> kPdfFormTables;
extern const std::vector<std::string> kRatioRowSandi0400;
extern const std::vector<std::string> kProjectionSkipSandi;
extern const std::vector<std::string> kRefCodedColumns;
extern const std::vector<std::string> kRbbMasterTables;
extern const std::vector<std::string> kRebMasterTables;
// Master table → its columns after `id` (with the footer's unique key).
extern const std::vector<std::pair<std::string, std::string>> kMasterColumns;

}  // namespace rovalt::rbb::data
