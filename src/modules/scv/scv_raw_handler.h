#pragma once
// Direct writes to one SCV working table named in the request, for the text import and the batch
// update of the form screens. Only the four working tables of a report (`<prefix>_<template>` in
// the reporting database) are served; the rest is the shared raw-table handler's (the table,
// then every key against the catalogue's columns, checked before a statement runs; values
// always bound). Replies in the envelope `responseCode`/`responseMessage`; refusals 400 "99",
// failures 500 "99" in words for the user. Stateless apart from the shared target; thread-safe.

#include <memory>
#include <string>

#include "http/http_types.h"
#include "modules/common/raw_table_handler.h"
#include "modules/common/report_target.h"

namespace rovalt::scv {

class ScvRawHandler {
 public:
  explicit ScvRawHandler(std::shared_ptr<service::ReportTargetHolder> target);

  // {table, prefixTable, rows, replace}: the first row's keys are the columns; statements of at
  // most 2,000 rows in one transaction, after emptying the table when `replace` is true, so the
  // table ends either with every row or as it was. "00" "OK" `affectedRows`.
  void RawBulkInsert(http::Request& req, http::Response& res) { raw_.RawBulkInsert(req, res); }
  // {table, prefixTable, row}: "00" "OK" `insertId`.
  void RawInsert(http::Request& req, http::Response& res) { raw_.RawInsert(req, res); }
  // {table, prefixTable, db, row with id | set + where}: "00" "OK". A `where` text "" matches
  // NULL or ''; an empty `where` touches every row.
  void RawUpdate(http::Request& req, http::Response& res) { raw_.RawUpdate(req, res); }
  // {table, prefixTable, id}: "00" "OK" whether or not the id existed.
  void RawDelete(http::Request& req, http::Response& res) { raw_.RawDelete(req, res); }
  // {table, prefixTable}: DELETE of every row; "00" "All rows deleted".
  void RawDeleteAll(http::Request& req, http::Response& res) { raw_.RawDeleteAll(req, res); }

 private:
  service::RawTableHandler raw_;
};

}  // namespace rovalt::scv
