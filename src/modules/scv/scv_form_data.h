#pragma once
// The four forms' data routes (/api/scv/nasabah, kewajiban, simpanan, simpananjoint): one generic
// read, distinct-value list, insert-or-update by key, delete by key and workbook export, bound to
// a form by its template and key columns (kFormKeys).
//
// The table read is the routine table of `periode` when the query gives one, else the report's
// `<prefixTable>_<template>`, else the core template; a period or prefix must pass the name
// rules. Every filter and `sortBy` must name a column of that table (any letter case), so a name
// from the request reaches SQL only as the catalogue spells it, back-quoted; values are bound.
// Rows are streamed to the reply as the unbuffered query delivers them. The export's workbook is
// written in an owner-only folder of its own that goes once the reply is sent or abandoned.
// Stateless apart from the shared target; thread-safe.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "modules/common/report_target.h"
#include "modules/scv/scv_names.h"

namespace rovalt::scv {

struct FormKeys {
  std::string_view tmpl;
  std::vector<std::string_view> keys;  // not unique in the table: a write touches every match
};

// The key columns of each form, in kForms order.
extern const std::array<FormKeys, 4> kFormKeys;

class ScvFormDataHandler {
 public:
  explicit ScvFormDataHandler(std::shared_ptr<service::ReportTargetHolder> target)
      : target_(std::move(target)) {}

  // GET <path>: paged (`limit` ≥ 1, at most 5,000 rows a page, `limit` echoed as asked), all
  // rows, or with `single` the first. An unknown filter or sort column: 400 `success` false
  // `error` "kolom tidak dikenal: <name>"; a table that cannot be read: an empty result.
  void Read(const FormKeys& form, http::Request& req, http::Response& res);
  // GET <path>/distinct?column: the column's values with their counts (at most 100,000).
  void Distinct(const FormKeys& form, http::Request& req, http::Response& res);
  // POST <path>: updates every row of the body's key values, or inserts one row; values shaped
  // for their columns (dates, empty numbers 0, texts cut to their length).
  void Post(const FormKeys& form, http::Request& req, http::Response& res);
  // DELETE <path> {prefixTable, body: key values}: every row of those key values.
  void Delete(const FormKeys& form, http::Request& req, http::Response& res);
  // GET <path>/export: the read's rows (no paging) as a workbook; a failure is 500 JSON
  // `success` false `error` "Gagal export Excel: <cause>".
  void Export(const FormKeys& form, http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
};

}  // namespace rovalt::scv
