/*
 * Builds the rules that the shared raw-table handler applies to LTBPR. The handler hands `admit` a
 * table name, a prefix and a read flag; `admit` answers with a schema and table name, or sets
 * `refusal` and returns nullopt. The prefix is judged before the table name, so a request wrong in
 * both gets the prefix refusal.
 */
#include "modules/ltbpr/ltbpr_raw.h"

#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {

service::RawTableRules RawRules() {
  service::RawTableRules r;
  r.tag = "LTBPR";
  r.bad_json = "";
  r.null_where_is_blank = true;
  r.where_required = true;
  r.echo_message = true;
  r.admit = [](const service::ReportTarget& t, const std::string& table, const std::string& prefix,
               bool read, std::string& refusal) -> std::optional<service::RawTableRules::Admitted> {
    // A read without a prefix shows the template itself.
    if (prefix.empty() && !read) {
      refusal = "prefixTable wajib diisi";
      return std::nullopt;
    }
    if (!prefix.empty() && !IsValidPrefix(prefix)) {
      refusal = "prefixTable tidak valid: " + prefix;
      return std::nullopt;
    }
    // The result takes the catalogue's spelling, not the caller's. Without a prefix it names the
    // main database, with one the reporting database.
    for (const LtbprForm& f : kForms)
      if (utils::Lower(f.tmpl) == utils::Lower(table))
        return prefix.empty()
                   ? service::RawTableRules::Admitted{t.main_name, std::string(f.tmpl)}
                   : service::RawTableRules::Admitted{t.reporting_name, WorkingTable(prefix, f.tmpl)};
    refusal = "Tabel tidak dikenal: " + table;
    return std::nullopt;
  };
  return r;
}

}  // namespace rovalt::ltbpr
