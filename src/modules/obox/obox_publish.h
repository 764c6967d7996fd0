#pragma once
// The one way an OBOX form's working table is replaced: DELETE, the new rows in multi-row
// INSERTs of 2,000, the form's closing statements, then COMMIT, all in one transaction on the
// run's own connection. A stop between batches, a failure or a crash before the commit leaves
// the form as the previous run left it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "modules/obox/obox_job.h"
#include "pkg/database/database.h"

namespace rovalt::obox {

struct PublishRows {
  // `db`.`table`, quoted by the caller.
  std::string work;
  // The columns every row gives, in order (unquoted names of the form's template).
  std::vector<std::string> columns;
  std::vector<std::vector<db::Value>> rows;
  // Statements run after the inserts and before the commit (derived columns, counts).
  std::vector<std::string> closing;
  // Called after each batch is written, once per row of the batch (done = rows written so far).
  std::function<void(size_t done, size_t total)> progress;
};

// Throws what the statements throw, or rovalt::Error "dibatalkan" once the job is stopped; the
// transaction is then rolled back.
void Publish(db::Conn& conn, const ObxJob& job, const PublishRows& p);

}  // namespace rovalt::obox
