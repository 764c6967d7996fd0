#pragma once
// Which tables the LTBPR raw-table writes admit: a form table of the catalogue (any letter
// case, written as the catalogue spells it) behind a report prefix, in the reporting database.
// A write without a prefix would reach the core template, so it is refused; a read without one
// shows the template.

#include "modules/common/raw_table_handler.h"

namespace rovalt::ltbpr {

// The rules of the shared raw-table handler for /api/ltbpr: refusals "prefixTable wajib
// diisi", "prefixTable tidak valid: <as sent>", "Tabel tidak dikenal: <as sent>"; a `where`
// value null or "" asks for NULL or ''; an update by condition needs a condition; every reply
// repeats its text under "message".
service::RawTableRules RawRules();

}  // namespace rovalt::ltbpr
