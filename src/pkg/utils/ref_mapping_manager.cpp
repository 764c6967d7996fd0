/*
 * Loads the reference tables into two sets of in-memory maps and answers code lookups from them.
 * LoadLocked lists the tables and, for each, has ReadValueMap build the value map; ReadTableMap
 * then uses that map to turn a source table's values into codes, collected in a KeyCodes that is
 * filled by Add, closed by Seal and searched by Find. The lookups that may load go through
 * TryEnsureInitialized first and take the shared lock afterwards; the const ones only search what
 * is already there.
 */
#include "pkg/utils/ref_mapping_manager.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <mutex>
#include <set>
#include <vector>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::utils {

namespace {

// The common form for comparing values: used when a map is filled and again when it is searched,
// so a change here affects both sides alike. The lambda takes unsigned char because std::tolower
// is undefined for negative values, which a plain char can hold for bytes above 127.
std::string Key(std::string_view s) {
  std::string out(TrimSpace(s));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Every part of every row's `value_qxb` (trimmed, lower case) → the row's `kode`; a part that
// occurs in several rows keeps the code of the row read last.
RefMappingManager::CodeMap ReadValueMap(db::Conn& conn, const std::string& quoted_table) {
  RefMappingManager::CodeMap map;
  const db::ResultSet rs =
      conn.Query("SELECT kode, value_qxb FROM " + quoted_table + " WHERE value_qxb IS NOT NULL");
  for (const auto& row : rs.rows) {
    if (!row[0] || !row[1]) continue;
    std::string_view rest = *row[1];
    // Walks the comma-separated parts; "A, b,,C" gives "a", "b" and "c", the empty part being
    // skipped. The last part has no comma after it: substr with npos takes the rest, and the loop
    // ends.
    while (true) {
      const size_t comma = rest.find(',');
      if (std::string part = Key(rest.substr(0, comma)); !part.empty()) {
        map.insert_or_assign(std::move(part), *row[0]);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return map;
}

// Each record key of the source table that the table's first complete mapping row names,
// mapped to the code of its value; empty when no row names a source.
RefMappingManager::KeyCodes ReadTableMap(db::Conn& conn, const std::string& quoted_table,
                                         const RefMappingManager::CodeMap& values) {
  RefMappingManager::KeyCodes map;
  const db::ResultSet head = conn.Query(
      "SELECT tabel_qxb, field_qxb, key_value_qxb FROM " + quoted_table +
      " WHERE tabel_qxb IS NOT NULL AND field_qxb IS NOT NULL AND key_value_qxb IS NOT NULL "
      "LIMIT 1");
  if (head.rows.empty()) return map;
  // The WHERE clause has excluded NULL in all three columns, so the cells are dereferenced without
  // a check.
  const db::Row& names = head.rows[0];
  // Stored names become identifiers: QuoteIdent refuses anything but a plain name.
  const std::string source = db::QuoteIdent(*names[0]);
  const std::string field = db::QuoteIdent(*names[1]);
  const std::string key = db::QuoteIdent(*names[2]);
  conn.Stream("SELECT " + key + ", " + field + " FROM " + source, {},
              [](const std::vector<db::Column>&) {},
              [&](const db::Row& row) {
                if (row[0] && row[1]) {
                  // The source value goes through Key to match how ReadValueMap stored its parts.
                  // A row whose value has no code is left out, so its record key later finds
                  // nothing.
                  if (auto it = values.find(Key(*row[1])); it != values.end()) {
                    map.Add(*row[0], it->second);
                  }
                }
                return true;
              });
  // Find searches by bisection and needs the sorted order made here.
  map.Seal();
  return map;
}

}  // namespace

// Stores each distinct code once: adding codes "10", "20", "10" gives the entries indexes 0, 1, 0
// and leaves two strings in codes_. The entry must be pushed before the key is appended, because
// its offset is the buffer's size up to then. Offsets are 32-bit, which bounds the joined key text
// at 4 GiB.
void RefMappingManager::KeyCodes::Add(std::string_view key, const std::string& code) {
  auto [it, added] = code_index_.try_emplace(code, static_cast<uint32_t>(codes_.size()));
  if (added) codes_.push_back(code);
  entries_.push_back({static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), it->second});
  keys_.append(key);
}

void RefMappingManager::KeyCodes::Seal() {
  // Stable: of equal keys the last added stays last, and is the one kept.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
  // Compacts in place, keeping an entry only if the next has another key. Adding b→x, a→y, b→z
  // sorts to a→y, b→x, b→z; b→x is passed over and kept ends at 2. The dropped entry's key bytes
  // stay in keys_, since the other offsets count from its start.
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && KeyOf(entries_[i]) == KeyOf(entries_[i + 1])) continue;
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
  entries_.shrink_to_fit();
  keys_.shrink_to_fit();
  codes_.shrink_to_fit();
  code_index_ = {};
}

// The pointer leads into codes_, so it is good only while this object exists unchanged; callers
// copy the code before giving up the lock.
const std::string* RefMappingManager::KeyCodes::Find(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [this](const Entry& e, std::string_view k) { return KeyOf(e) < k; });
  if (it == entries_.end() || KeyOf(*it) != key) return nullptr;
  return &codes_[it->code];
}

RefMappingManager::CodeMap RefMappingManager::KeyCodes::ToMap() const {
  CodeMap out;
  out.reserve(entries_.size());
  // Keys are unique after Seal, so emplace drops none.
  for (const Entry& e : entries_) out.emplace(KeyOf(e), codes_[e.code]);
  return out;
}

RefMappingManager::RefMappingManager(db::PoolPtr pool) : pool_(std::move(pool)) {}

void RefMappingManager::SetDB(db::PoolPtr pool) {
  std::unique_lock lock(mu_);
  pool_ = std::move(pool);
  initialized_ = false;
  loaded_alone_.clear();
}

void RefMappingManager::Reload() {
  std::unique_lock lock(mu_);
  LoadLocked();
}

void RefMappingManager::Reload(const std::vector<std::string>& only) {
  std::unique_lock lock(mu_);
  LoadLocked(&only);
}

void RefMappingManager::EnsureInitialized() {
  {
    // A std::shared_mutex cannot be upgraded, so the shared lock must end with this block before
    // the exclusive one is requested; a thread holding both would block itself.
    std::shared_lock lock(mu_);
    if (initialized_) return;
  }
  std::unique_lock lock(mu_);
  // Another caller may have loaded while this one waited for the lock.
  if (!initialized_) LoadLocked();
}

void RefMappingManager::LoadLocked(const std::vector<std::string>* only) {
  const auto wanted = [only](const std::string& table) {
    return !only || std::find(only->begin(), only->end(), table) != only->end();
  };
  if (!only) {
    value_only_.clear();
    table_ref_.clear();
  }
  // Declared outside the try because the one connection serves the listing and then every table's
  // queries.
  std::optional<db::Conn> conn;
  std::vector<std::string> tables;
  try {
    if (!pool_) throw Error("koneksi database belum tersedia");
    conn.emplace(pool_->Acquire());
    for (const auto& row : conn->Query("SHOW TABLES LIKE 'scv_ref_%'").rows) {
      if (row[0] && wanted(*row[0])) tables.push_back(*row[0]);
    }
  } catch (const std::exception& e) {
    throw Wrap("Gagal memuat mapping referensi", e);
  }
  if (only) {
    // Only now, once the tables could be listed: a named table that no longer yields a map
    // leaves none behind, as after a whole reload.
    for (const auto& table : *only) {
      value_only_.erase(table);
      table_ref_.erase(table);
    }
  }
  for (const auto& table : tables) {
    try {
      const std::string quoted = db::QuoteIdent(table);
      std::set<std::string> columns;
      for (const auto& row : conn->Query("SELECT COLUMN_NAME FROM information_schema.columns "
                                         "WHERE table_schema = DATABASE() AND table_name = ?",
                                         {table})
                                 .rows) {
        // Column names are lower-cased here, so the names passed to has must be written in lower
        // case.
        if (row[0]) columns.insert(Key(*row[0]));
      }
      auto has = [&columns](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(),
                           [&columns](const char* n) { return columns.count(n) > 0; });
      };
      if (!has({"kode", "value_qxb"})) continue;
      CodeMap values = ReadValueMap(*conn, quoted);
      if (values.empty()) continue;
      // The emplace always inserts, as the table's old entry was removed above. The value map is
      // stored before the key map is read, so it remains even when the inner try fails.
      const CodeMap& stored = value_only_.emplace(table, std::move(values)).first->second;
      if (!has({"tabel_qxb", "field_qxb", "key_value_qxb"})) continue;
      try {
        KeyCodes keys = ReadTableMap(*conn, quoted, stored);
        if (!keys.empty()) table_ref_.emplace(table, std::move(keys));
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ Mapping tabel referensi {} dilewati: {}", table, e.what());
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Tabel referensi {} dilewati: {}", table, e.what());
    }
  }
  if (!only) {
    // Reached even when single tables were skipped, so lazy lookups do not retry those; a Reload,
    // or a load after SetDB, does.
    initialized_ = true;
    loaded_alone_.clear();
  } else if (!initialized_) {
    // Every requested name is noted, even one that gave no map: a lookup in it then finds nothing
    // instead of starting a whole load.
    loaded_alone_.insert(only->begin(), only->end());
  }
}

void RefMappingManager::TryEnsureInitialized(std::string_view table) {
  {
    // A table reloaded on its own answers from that load: the others are not loaded for it.
    std::shared_lock lock(mu_);
    if (initialized_ || loaded_alone_.count(std::string(table))) return;
  }
  // After a failure initialized_ is still false, so the next such lookup tries to load again.
  try {
    EnsureInitialized();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ {}", e.what());
  }
}

std::optional<std::string> RefMappingManager::GetKodeByValueOnly(std::string_view ref_table,
                                                                 std::string_view value) const {
  std::shared_lock lock(mu_);
  const auto table = value_only_.find(std::string(ref_table));
  if (table == value_only_.end()) return std::nullopt;
  const auto it = table->second.find(Key(value));
  if (it == table->second.end()) return std::nullopt;
  // Returned as a copy, because a load may replace the map as soon as the lock is released.
  return it->second;
}

std::optional<std::string> RefMappingManager::GetKodeFromTableRef(std::string_view ref_table,
                                                                  std::string_view key) const {
  std::shared_lock lock(mu_);
  const auto table = table_ref_.find(std::string(ref_table));
  if (table == table_ref_.end()) return std::nullopt;
  const std::string* code = table->second.Find(TrimSpace(key));
  if (!code) return std::nullopt;
  return *code;
}

std::string RefMappingManager::GetKodeByVal(std::string_view ref_table, std::string_view value) {
  // Must run before the lookup takes its shared lock: it locks mu_ itself, exclusively when it has
  // to load, and the mutex is not recursive.
  TryEnsureInitialized(ref_table);
  return GetKodeByValueOnly(ref_table, value).value_or("");
}

std::string RefMappingManager::GetKodeFromRef(std::string_view ref_table, std::string_view key) {
  TryEnsureInitialized(ref_table);
  return GetKodeFromTableRef(ref_table, key).value_or("");
}

RefMappingManager::CodeMap RefMappingManager::LoadAllValueOnly(std::string_view ref_table) {
  TryEnsureInitialized(ref_table);
  std::shared_lock lock(mu_);
  const auto it = value_only_.find(std::string(ref_table));
  return it == value_only_.end() ? CodeMap{} : it->second;
}

RefMappingManager::CodeMap RefMappingManager::LoadAll(std::string_view ref_table) {
  TryEnsureInitialized(ref_table);
  std::shared_lock lock(mu_);
  const auto it = table_ref_.find(std::string(ref_table));
  // ToMap expands the flat form into one node per key, so for a few keys GetKodeFromRef is much
  // cheaper.
  return it == table_ref_.end() ? CodeMap{} : it->second.ToMap();
}

}  // namespace rovalt::utils
