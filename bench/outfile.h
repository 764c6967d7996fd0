#pragma once
// The reference of the upload-file exports: the database writing the same rows itself, each
// statement's rows by `SELECT … INTO OUTFILE` into a file of its own under /tmp ('|' between
// fields, CR LF after each line, removed after each round), or, where the server refuses to write
// files, read to the end.

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::bench {

class DatabaseWrite {
 public:
  // `tag` names the files ("slik", "scv"); `probe` tries whether the server writes files.
  DatabaseWrite(std::vector<std::string> statements, const std::string& tag, db::Conn& probe)
      : statements_(std::move(statements)),
        stem_("/tmp/rovalt_bench_" + tag + "_" + std::to_string(::getpid()) + "_") {
    try {
      probe.Exec(statements_.at(0) + " LIMIT 1" + Outfile(0));
    } catch (const std::exception&) {
      files_ = false;
    }
    Clean();
  }

  size_t size() const { return statements_.size(); }
  // How the rows are written, for the report line.
  const char* how() const {
    return files_ ? "SELECT ... INTO OUTFILE" : "dibaca sampai habis, server menolak INTO OUTFILE";
  }
  // Statement `i` on `conn`.
  void Run(db::Conn& conn, size_t i) const {
    if (files_)
      conn.Exec(statements_[i] + Outfile(i));
    else
      conn.Query(statements_[i]);
  }
  // The files of a round removed.
  void Clean() const {
    for (size_t i = 0; i < statements_.size(); ++i) std::filesystem::remove(stem_ + std::to_string(i) + ".txt");
  }

 private:
  std::string Outfile(size_t i) const {
    return " INTO OUTFILE '" + stem_ + std::to_string(i) +
           ".txt' FIELDS TERMINATED BY '|' LINES TERMINATED BY '\\r\\n'";
  }

  std::vector<std::string> statements_;
  std::string stem_;
  bool files_ = true;
};

}  // namespace rovalt::bench
