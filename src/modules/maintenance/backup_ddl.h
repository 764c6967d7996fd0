#pragma once
// The creation statements of a full backup, checked before a restore runs them: a file from
// elsewhere must not be able to make the restore do anything but create its own table or view.

#include <string>
#include <string_view>

namespace rovalt::service {

// A checked `ddl`: one CREATE TABLE or CREATE … VIEW of the entry itself.
class CheckedDdl {
 public:
  enum class Kind { kTable, kView };
  Kind kind() const { return kind_; }
  // The statement creating `target` instead of the entry (the name back-quoted), with a view's
  // OR REPLACE, DEFINER and SQL SECURITY clauses left out (it runs with the application's
  // rights). REQUIRES: `target` passed db::QuoteIdent's check.
  std::string For(std::string_view target) const;

 private:
  friend CheckedDdl CheckDdl(std::string_view entry, std::string_view ddl);
  Kind kind_ = Kind::kTable;
  std::string head_;  // everything before the name, clauses removed
  std::string tail_;  // everything after it
};

// Checks `ddl` for the entry `entry`. The statement must be exactly one (no ";" outside quotes
// and comments; the server's executable comments /*! … */ count as statement text), either
// CREATE TABLE <entry> … or CREATE [OR REPLACE] [ALGORITHM=…] [DEFINER=…] [SQL SECURITY …] VIEW
// <entry> …, the name unqualified (back-quoted or bare; letter case ignored). A table is refused
// when it holds, as keywords, SELECT, LIKE, DATA DIRECTORY, INDEX DIRECTORY, FOREIGN KEY,
// REFERENCES, or an ENGINE other than InnoDB, Aria or MyISAM.
// Throws rovalt::Error "ddl entri <entry> ditolak: <reason>".
CheckedDdl CheckDdl(std::string_view entry, std::string_view ddl);

}  // namespace rovalt::service
