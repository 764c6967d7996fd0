#pragma once
// The translation of core-banking values into the deposit insurer's codes for the single
// customer view. Every `scv_ref_*` table of the core-banking database lists codes (`kode`) with
// the core values that mean each (`value_qxb`, several separated by ","); a table that also names
// a core table and its value and key columns (`tabel_qxb`, `field_qxb`, `key_value_qxb`) yields
// a second map, from each record key of that core table to its code. One manager serves the
// whole process; the reconnect listener hands it the new main pool.

#include <cstdint>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::utils {

// Thread-safe behind one read-write lock: lookups share it; a load holds it exclusively for its
// whole run (lookups wait for it), so a lazy first load happens once however many callers race.
class RefMappingManager {
 public:
  using CodeMap = std::unordered_map<std::string, std::string>;

  // A record key → code map kept flat: the keys' bytes in one buffer, sorted (offset, length,
  // code) triples and the few distinct codes once. A key map holds one entry per customer of
  // the core, so a node per entry would cost several times the keys themselves.
  class KeyCodes {
   public:
    // Adds an entry; a later Add of the same key wins once Seal has run.
    void Add(std::string_view key, const std::string& code);
    // Sorts the entries and drops all but the last added of each key. Call once, after the Adds.
    void Seal();
    bool empty() const { return entries_.empty(); }
    // The key's code, or null. REQUIRES: sealed.
    const std::string* Find(std::string_view key) const;
    CodeMap ToMap() const;

   private:
    struct Entry {
      uint32_t offset, length, code;
    };
    std::string_view KeyOf(const Entry& e) const { return {keys_.data() + e.offset, e.length}; }
    std::string keys_;
    std::vector<Entry> entries_;
    std::vector<std::string> codes_;
    std::unordered_map<std::string, uint32_t> code_index_;  // only while adding
  };

  explicit RefMappingManager(db::PoolPtr pool);

  // Makes `pool` the manager's pool; the next lazy lookup loads from it (the loaded maps serve
  // until then).
  void SetDB(db::PoolPtr pool);

  // Loads both kinds of map afresh from the pool's database. Only a failure to list the
  // reference tables is reported (rovalt::Error "Gagal memuat mapping referensi: <cause>"; the
  // maps are then empty and the loaded mark keeps its value); any other failure skips its
  // table and is logged. Names stored in the tables that would become SQL identifiers must be
  // plain identifiers (letters, digits, "_", "$"; at most 64), else that table is skipped.
  void Reload();

  // Reload of the tables named in `only` alone: each is read afresh as Reload reads it (or
  // dropped from the maps when it no longer yields one); every other table keeps what was
  // loaded, and the loaded mark is left as it is: until the first whole load, a lookup in one of
  // these tables answers from this load, a lookup in any other still loads every table. For a job that reads a few tables in place:
  // the tables of customers, savings and loans that the other maps read are not scanned for it.
  // A failure to list the reference tables is reported as Reload reports it, and then every
  // map is left as it was.
  void Reload(const std::vector<std::string>& only);

  // Reload unless loaded since construction or the last SetDB.
  void EnsureInitialized();

  // The code of a core value (trimmed, compared without letter case) in `ref_table`.
  std::optional<std::string> GetKodeByValueOnly(std::string_view ref_table,
                                                std::string_view value) const;
  // The code of a record key (trimmed, compared with letter case) in `ref_table`.
  std::optional<std::string> GetKodeFromTableRef(std::string_view ref_table,
                                                 std::string_view key) const;

  // The two lookups after EnsureInitialized, unless their table was reloaded on its own since
  // construction or the last SetDB (a load failure is logged and the lookup answers
  // from what is loaded); "" when nothing is found.
  std::string GetKodeByVal(std::string_view ref_table, std::string_view value);
  std::string GetKodeFromRef(std::string_view ref_table, std::string_view key);

  // After EnsureInitialized (as the lookups), a copy of the table's value map or key map (empty when none).
  CodeMap LoadAllValueOnly(std::string_view ref_table);
  CodeMap LoadAll(std::string_view ref_table);

 private:
  // Needs mu_ held exclusively. `only`: the tables to load (null: every one, after emptying the
  // maps).
  void LoadLocked(const std::vector<std::string>* only = nullptr);
  void TryEnsureInitialized(std::string_view table);

  mutable std::shared_mutex mu_;
  db::PoolPtr pool_;
  std::unordered_map<std::string, CodeMap> value_only_;
  std::unordered_map<std::string, KeyCodes> table_ref_;
  bool initialized_ = false;
  // Tables reloaded on their own before the first whole load (emptied by it and by SetDB).
  std::set<std::string> loaded_alone_;
};

}  // namespace rovalt::utils
