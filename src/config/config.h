#pragma once
// config.json: the server port, the bank's name and the three database connections. Located at
// start-up, loaded into a Config, held by a Manager, written back by the settings dialog's save.

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "pkg/response/json.h"

namespace rovalt {

// A port as the file may hold it: a JSON integer, or a string such as " 3307 " that the settings
// dialog sends. Reading never fails: what is not an integer reads as 0 (see FlexibleIntFromJson).
using FlexibleInt = int64_t;

// Integer → itself; string → trimmed, leading optionally signed decimal digits ("12ab" → 12),
// "" or no leading digits → 0; anything else (fraction, exponent, bool, null, object, beyond
// 64 bits) → 0.
FlexibleInt FlexibleIntFromJson(const json::Json& value);

struct ServerConfig {
  FlexibleInt port = 0;
  std::string bpr_name;
};

struct DatabaseConfig {
  std::string host;
  FlexibleInt port = 0;
  std::string name;
  std::string user;
  std::string password;
};

struct RedisConfig {
  std::string host;
  FlexibleInt port = 0;
};

// The REST server's limits, a section of its own so that the settings dialog, which saves the
// server section whole, keeps them. 0 or absent: the built-in value.
struct HttpConfig {
  // How long the server waits for a request body's next bytes before it gives the request up.
  FlexibleInt body_timeout_seconds = 0;
  // The largest request body, in MiB, of a route that names no bound of its own (the upload
  // routes do).
  FlexibleInt body_limit_mib = 0;
};
inline constexpr int64_t kDefaultBodyLimitMib = 16;

// The SQL console: how long one statement may run on the server ("console":
// {"statement_time_limit_seconds": n}). Missing, 0 or negative: the default.
struct ConsoleConfig {
  FlexibleInt statement_time_limit_seconds = 0;
};
inline constexpr int64_t kDefaultConsoleStatementSeconds = 120;
inline constexpr int64_t kMaxConsoleStatementSeconds = 24 * 3600;

struct Config {
  ServerConfig server;
  HttpConfig http;
  DatabaseConfig database_main;
  DatabaseConfig database_sys;
  DatabaseConfig database_ckpn;
  RedisConfig redis;
  ConsoleConfig console;
};

// The console's statement time limit in seconds: the configured value within 1 s … a day, the
// default when none is set.
int64_t ConsoleStatementSeconds(const Config& c);

inline constexpr int64_t kDefaultServerPort = 44593;

// Pattern a non-empty database name must match: ^[A-Za-z0-9_$-]{1,54}$ (54 leaves room for the
// derived names such as <name>_pelaporan within MySQL's 64 characters). The server allows '-'
// and every statement back-quotes the name, so a hyphen cannot change what a statement does.
bool IsValidDatabaseName(const std::string& name);

// The defaults written when no file exists, as the record-ordered JSON of the file layout.
Config DefaultConfig();
json::OrderedJson DefaultConfigJson();

// The record from a decoded JSON value (missing keys stay empty, unknown keys are ignored, null
// keeps the empty value). Throws rovalt::Error when a value has the wrong kind (a section that is
// not an object, a text field holding a number...).
Config ConfigFromJson(const json::Json& value);

// Finds the config.json to use (environment, development tree, per-user folder seeded from a
// template). Never fails. exe_path overrides the executable's location (tests).
std::string ResolveConfigPath();
std::string ResolveConfigPath(const std::optional<std::string>& exe_path);

// Reads the first JSON value of the file. A missing file gets the defaults written (owner-only,
// replaced as one step like a save) and returned. The server port 0 or 4545 reads as 44593 (in
// memory only). Throws rovalt::Error: "gagal membuka file config <path>: <cause>" or
// "gagal parse file config json: <cause>".
Config LoadConfig(const std::string& path);

// Removes what a save killed between creating its new file and renaming it left beside `path`
// (".<name>.tmp-<pid>-<n>"), for every pid that is no longer running; a live process's save in
// flight is left alone. Returns how many were removed. Never fails.
int RemoveStaleSaveFiles(const std::string& path);

// Holds the current Config behind a read-write lock. A Config once handed out never changes:
// a save builds a new one and swaps the pointer. Thread-safe.
class Manager {
 public:
  // Throws what LoadConfig throws. An empty path means ResolveConfigPath(). Removes the stale
  // save files of the path first (RemoveStaleSaveFiles).
  explicit Manager(const std::string& path);

  std::shared_ptr<const Config> GetConfig() const;
  const std::string& GetFilePath() const { return file_path_; }

  // Merges the top-level members of `updates` (a JSON object) into the file's object, applies the
  // port rule, validates, writes the file (key-sorted, two-space indent, owner-only) and every
  // other known copy that already exists, then swaps the record. Throws rovalt::Error with the
  // texts "gagal serialize config: …", "format config tidak valid: …",
  // "gagal formatting JSON config: …", "gagal menulis file config <path>: …"; on a throw the
  // record in memory is unchanged.
  // Each file (the managed one and every copy) is replaced as one step: a new file beside it,
  // created 0600 whatever the umask, written in full and flushed, then renamed over it and the
  // folder flushed. A crash, a kill or a full disk therefore leaves each file with its old
  // bytes or the new ones, never empty or half written; a write that fails before the rename
  // removes the new file and leaves the old one byte for byte (a copy that fails stays as it
  // was and does not fail the save). Only a failed flush of the folder after the rename is
  // answered as a failed save while the file already holds the new content.
  std::shared_ptr<const Config> UpdateAndSave(const json::Json& updates);

 private:
  mutable std::shared_mutex mu_;
  std::string file_path_;
  std::shared_ptr<const Config> cfg_;
};

std::unique_ptr<Manager> NewManager(const std::string& path);

// Test seam, null in the program. When set, every write of a config file calls it with the new
// file (complete, flushed, 0600) and the file it is about to be renamed over, just before the
// rename: a test can inspect that moment or kill the process there. Must not throw. Not
// synchronised: set it before the saves it should see and reset it after.
using BeforeRenameHook = void (*)(const std::string& temp_path, const std::string& target_path);
extern BeforeRenameHook g_config_before_rename_hook;

}  // namespace rovalt
