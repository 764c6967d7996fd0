#pragma once
// The SAFT anti-fraud report: headers, the form 01A (periodic kinds) or 01B (incidental kinds)
// events, and PDF documents in four core tables and the document folder, and the portal's text
// file and archive built from them.
//
// Stateless over the pool set. Thread-safe; each save and each delete is one transaction.

#include <string>
#include <vector>

#include "modules/events/report_routes.h"

namespace rovalt::events {

// How a member is written: V cleaned text, T cleaned date, A whole-number amount.
enum class SaftKind { kText, kDate, kAmount };

struct SaftField {
  const char* name;
  const char* sql;  // column type and default
  SaftKind kind;
};

// The members of each family after `id`, in table, JSON and file order.
extern const std::vector<SaftField> kSaft01A;  // 48
extern const std::vector<SaftField> kSaft01B;  // 33

// YYYY-MM-DD when the cleaned date has eight characters, else the trimmed text.
std::string SaftDashDate(std::string_view s);

// "A" for SAFTA, "I" for SAFTI3 and SAFTI6, else "S".
std::string SaftPeriodCode(const std::string& kind);
// Form 01A for the periodic kinds.
bool SaftIs01A(const std::string& kind);

class SaftStore : public DocReport {
 public:
  explicit SaftStore(const EventEnv& env) : env_(env), docs_("saft") {}

  // The four tables and the document folder. Throws on the first failure.
  void EnsureTables() const;

  json::OrderedJson List() const override;
  // Throws NotFound "id <id> tidak ada".
  json::OrderedJson Detail(const std::string& id) const override;
  // Replaces only the items of the kind's family. Throws InvalidInput for a kind other than the
  // four, or a value that would spoil a file name.
  std::string Save(const json::Json& req) const override;
  void Delete(const std::string& id) const override;
  json::OrderedJson Upload(const json::Json& req) const override;
  void DeleteDoc(const std::string& id) const override;
  ReportFiles Files(const std::string& id) const override;
  const DocumentStore& documents() const override { return docs_; }
  std::string BankCode() const override { return events::BankCode(env_); }

 private:
  EventEnv env_;
  DocumentStore docs_;
};

}  // namespace rovalt::events
