#pragma once
// The route table of the data-kit fixture: the page's data table, batch update and distinct
// lists exercised against real MariaDB tables that a browser check or benchmark made in the
// reporting database, before any report screen uses them. Never linked into the product.
//
// Routes (relative to the /api group, behind its sign-in check):
//   GET  /kit-fixture/{table}           rows of one table, paged, sorted and filtered in the
//                                       table-filter language (pkg/utils/sql_filter.h)
//   GET  /kit-fixture/{table}/distinct  the column checklist (AnswerDistinct)
//   POST /kit-fixture/raw-update        SET/WHERE update of one table, as the batch dialog posts it
//
// Only report working tables are reachable: a name of the form <yyyymm>_<segment>_<form>
// (digits, digits, lower-case letters, digits and "_") that exists as a base table of the
// reporting database; columns are the table's own, every value is bound.

#include <functional>
#include <string>

#include "http/router.h"
#include "pkg/database/database.h"

namespace rovalt::kitfixture {

struct Target {
  // The pool to run statements on (any database of the server: names are always qualified).
  std::function<db::PoolPtr()> pool;
  // The reporting database's name, read per request (a reconnect may change it).
  std::function<std::string()> reporting_db;
};

// Registers the three routes on `api`. `target` is copied; its functions are called from the
// request threads and must be thread-safe.
void MountKitFixture(http::Router& api, Target target);

// True when `name` has the shape of a report working table (the first admission step).
bool IsWorkingTableName(const std::string& name);

}  // namespace rovalt::kitfixture
