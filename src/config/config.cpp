#include "config/config.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"
#include "pkg/utils/cat.h"

namespace rovalt {

BeforeRenameHook g_config_before_rename_hook = nullptr;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "config.json";
constexpr const char* kDevFolder = "backend-rovalt";
constexpr const char* kUserFolder = ".rovalt-backend";
constexpr const char* kDevMarker = "CMakeLists.txt";
constexpr int64_t kLegacyServerPort = 4545;

// An existing entry that is not a folder.
bool FileExists(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string(v) == value;
}

std::string OsError(int err) { return std::generic_category().message(err); }

// The whole file; on failure `err` holds the errno of the failing step (a folder fails on read
// with EISDIR).
bool ReadFile(const fs::path& p, std::string& out, int& err) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) {
    err = errno;
    return false;
  }
  out.clear();
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  err = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(f);
  return err == 0;
}

// Closes the descriptor on every way out of the writer.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int Close() {
    const int rc = ::close(fd);
    fd = -1;
    return rc;
  }
};

// 0 or the errno of the write that could not be completed (ENOSPC on a full disk).
int WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// A new name beside the target (a rename stays within one file system), created O_EXCL with
// 0600 from the start: the passwords are never readable by others, not even for a moment. A name
// left by a killed save is skipped, not reused.
int CreateTemp(const fs::path& target, fs::path& temp) {
  static std::atomic<uint64_t> counter{0};
  const std::string base = utils::Cat({".", target.filename().string(), ".tmp-"}) + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target.parent_path() / (base + "-" + std::to_string(counter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// 0 or the errno of flushing the folder that holds a renamed file. A file system that cannot
// flush a folder at all (EINVAL) keeps the rename as it is.
int SyncFolder(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL ? 0 : err;
}

// Replaces the file's content as one step: a complete, flushed new file is renamed over the old
// one, so a crash, a kill or a full disk leaves either the old bytes or the new ones, never an
// empty or half file. A link is followed, as writing through it did before, so the link stays.
// On a failure before the rename the new file is removed and the old one is untouched.
// Throws rovalt::Error with the operating system's cause.
void WriteOwnerOnly(const fs::path& p, const std::string& bytes) {
  fs::path target = p;
  std::error_code ec;
  if (fs::is_symlink(p, ec)) {
    const fs::path resolved = fs::canonical(p, ec);
    if (!ec) target = resolved;
  }
  fs::path temp;
  FdGuard file{CreateTemp(target, temp)};
  if (file.fd < 0) throw Error(OsError(errno));
  const auto fail = [&](int err) {
    ::unlink(temp.c_str());
    throw Error(OsError(err));
  };
  // A umask that takes owner bits away would leave a file the next start cannot read.
  if (::fchmod(file.fd, S_IRUSR | S_IWUSR) != 0) fail(errno);
  if (const int err = WriteAll(file.fd, bytes); err != 0) fail(err);
  if (::fsync(file.fd) != 0) fail(errno);
  if (file.Close() != 0) fail(errno);
  if (g_config_before_rename_hook != nullptr) {
    g_config_before_rename_hook(temp.string(), target.string());
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);
  if (const int err = SyncFolder(target.parent_path()); err != 0) throw Error(OsError(err));
}

// The first JSON value of the text; whatever follows it is not looked at, so a file with a
// stray tail left by a hand edit still loads. Throws nlohmann's parse error.
json::Json ParseFirstValue(const std::string& text) {
  std::istringstream in(text);
  json::Json value;
  in >> value;
  return value;
}

bool IsDevMode(const fs::path& wd) {
  return FileExists(wd / kDevMarker) || FileExists(wd / kDevFolder / kDevMarker);
}

std::string FindBundledConfigTemplate(const std::optional<std::string>& exe_path,
                                      const fs::path& wd) {
  std::vector<fs::path> candidates;
  if (exe_path) {
    const fs::path dir = fs::path(*exe_path).parent_path();
    candidates.push_back(dir.parent_path() / "Resources" / kFileName);
    candidates.push_back(dir / kFileName);
    candidates.push_back(dir.parent_path().parent_path().parent_path() / kFileName);
  }
  candidates.push_back(wd / kFileName);
  candidates.push_back(wd / kDevFolder / kFileName);
  for (const auto& c : candidates) {
    if (FileExists(c)) return c.string();
  }
  return "";
}

void SeedFromTemplate(const fs::path& target, const std::optional<std::string>& exe_path,
                      const fs::path& wd) {
  const std::string tmpl = FindBundledConfigTemplate(exe_path, wd);
  if (tmpl.empty()) return;
  std::string content;
  int err = 0;
  if (!ReadFile(tmpl, content, err) || content.empty()) return;
  // Seeding is a convenience: when it cannot be done the loader writes the defaults instead.
  try {
    WriteOwnerOnly(target, content);
  } catch (const Error&) {
    return;
  }
  ROVALT_LOG("📋 Inisialisasi konfigurasi baru dari template ({}) -> {}", tmpl, target.string());
}

// A section may be missing or null (kept empty); anything else but an object is refused.
const json::Json* Section(const json::Json& root, const char* key) {
  auto it = root.find(key);
  if (it == root.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw Error(std::string("bagian ") + key + " harus berupa objek");
  return &*it;
}

void ReadText(const json::Json& section, const char* section_key, const char* key,
              std::string& out) {
  auto it = section.find(key);
  if (it == section.end() || it->is_null()) return;
  if (!it->is_string()) {
    throw Error(std::string(section_key) + "." + key + " harus berupa teks");
  }
  out = it->get<std::string>();
}

void ReadPort(const json::Json& section, FlexibleInt& out) {
  auto it = section.find("port");
  if (it != section.end()) out = FlexibleIntFromJson(*it);
}

void ReadDatabase(const json::Json& root, const char* key, DatabaseConfig& out) {
  const json::Json* s = Section(root, key);
  if (s == nullptr) return;
  ReadText(*s, key, "host", out.host);
  ReadPort(*s, out.port);
  ReadText(*s, key, "name", out.name);
  ReadText(*s, key, "user", out.user);
  ReadText(*s, key, "password", out.password);
}

// Old installations ran on 4545 and an empty port reads as 0; both mean the standard port.
void NormaliseServerPort(Config& cfg) {
  if (cfg.server.port == 0 || cfg.server.port == kLegacyServerPort) {
    cfg.server.port = kDefaultServerPort;
  }
}

json::OrderedJson DatabaseJson(const DatabaseConfig& d) {
  json::OrderedJson j = json::OrderedJson::object();
  j["host"] = d.host;
  j["port"] = d.port;
  j["name"] = d.name;
  j["user"] = d.user;
  j["password"] = d.password;
  return j;
}

DatabaseConfig DefaultDatabase(const char* name) {
  return DatabaseConfig{"127.0.0.1", 3306, name, "root", ""};
}

// The page sends a cleared port field as "" or "0", or leaves it out; the file then gets the
// standard port as a number so the next load does not depend on the normalisation.
void ApplyPortRule(json::Json& obj) {
  auto server = obj.find("server");
  if (server == obj.end() || !server->is_object()) return;
  auto port = server->find("port");
  if (port == server->end() || port->is_null() || (port->is_number() && *port == 0) ||
      (port->is_string() && (*port == "0" || *port == ""))) {
    (*server)["port"] = kDefaultServerPort;
  }
}

// The other places a config.json is looked for, which a save rewrites when they exist.
std::vector<fs::path> CopyPaths() {
  const fs::path wd = platform::WorkingDir();
  std::vector<fs::path> copies = {wd / kFileName, wd / kDevFolder / kFileName};
  if (const auto home = platform::HomeDir()) {
    copies.push_back(fs::path(*home) / kUserFolder / kFileName);
  }
  return copies;
}

}  // namespace

FlexibleInt FlexibleIntFromJson(const json::Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<FlexibleInt>::max());
    return u > kMax ? 0 : static_cast<FlexibleInt>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (!value.is_string()) return 0;
  const std::string_view s = utils::TrimSpace(value.get_ref<const std::string&>());
  if (s.empty()) return 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars takes a minus sign but not a plus sign.
  if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
  FlexibleInt v = 0;
  if (std::from_chars(first, last, v).ec != std::errc()) return 0;
  return v;
}

bool IsValidDatabaseName(const std::string& name) {
  if (name.empty() || name.size() > 54) return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '$' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Config DefaultConfig() {
  Config c;
  c.server = ServerConfig{kDefaultServerPort, "PT BPR QXB"};
  c.database_main = DefaultDatabase("bprzed");
  c.database_sys = DefaultDatabase("bprzed_sys");
  c.database_ckpn = DefaultDatabase("qxb_ckpn");
  c.redis = RedisConfig{"localhost", 6379};
  return c;
}

json::OrderedJson DefaultConfigJson() {
  const Config c = DefaultConfig();
  json::OrderedJson j = json::OrderedJson::object();
  j["server"]["port"] = c.server.port;
  j["server"]["bpr_name"] = c.server.bpr_name;
  j["database_main"] = DatabaseJson(c.database_main);
  j["database_sys"] = DatabaseJson(c.database_sys);
  j["database_ckpn"] = DatabaseJson(c.database_ckpn);
  j["redis"]["host"] = c.redis.host;
  j["redis"]["port"] = c.redis.port;
  return j;
}

Config ConfigFromJson(const json::Json& value) {
  Config c;
  if (value.is_null()) return c;
  if (!value.is_object()) throw Error("isi config harus berupa objek JSON");
  if (const json::Json* s = Section(value, "server")) {
    ReadPort(*s, c.server.port);
    ReadText(*s, "server", "bpr_name", c.server.bpr_name);
  }
  if (const json::Json* s = Section(value, "http")) {
    if (auto it = s->find("body_timeout_seconds"); it != s->end())
      c.http.body_timeout_seconds = FlexibleIntFromJson(*it);
    if (auto it = s->find("body_limit_mib"); it != s->end())
      c.http.body_limit_mib = FlexibleIntFromJson(*it);
  }
  ReadDatabase(value, "database_main", c.database_main);
  ReadDatabase(value, "database_sys", c.database_sys);
  ReadDatabase(value, "database_ckpn", c.database_ckpn);
  if (const json::Json* s = Section(value, "redis")) {
    ReadText(*s, "redis", "host", c.redis.host);
    ReadPort(*s, c.redis.port);
  }
  if (const json::Json* s = Section(value, "console")) {
    if (auto it = s->find("statement_time_limit_seconds"); it != s->end()) {
      c.console.statement_time_limit_seconds = FlexibleIntFromJson(*it);
    }
  }
  return c;
}

int64_t ConsoleStatementSeconds(const Config& c) {
  const int64_t v = c.console.statement_time_limit_seconds;
  if (v <= 0) return kDefaultConsoleStatementSeconds;
  return std::min(v, kMaxConsoleStatementSeconds);
}

int RemoveStaleSaveFiles(const std::string& path) {
  const fs::path target(path);
  const std::string prefix = utils::Cat({".", target.filename().string(), ".tmp-"});
  std::error_code ec;
  fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(),
                            ec);
  if (ec) return 0;
  int removed = 0;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // <pid>-<n>, digits only: anything else is not a file of ours.
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string::npos ||
        rest.find('-', dash + 1) != std::string::npos) {
      continue;
    }
    pid_t pid = 0;
    if (std::from_chars(rest.data(), rest.data() + dash, pid).ec != std::errc() || pid <= 0)
      continue;
    if (pid == ::getpid()) continue;  // a save of this process may be in flight
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // that process still runs
    std::error_code rm;
    if (!entry.is_symlink(rm) && entry.is_regular_file(rm) && fs::remove(entry.path(), rm)) {
      ++removed;
    }
  }
  return removed;
}

std::string ResolveConfigPath() { return ResolveConfigPath(platform::ExecutablePath()); }

std::string ResolveConfigPath(const std::optional<std::string>& exe_path) {
  for (const char* var : {"ROVALT_CONFIG", "CONFIG_PATH"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0' || !FileExists(v)) continue;
    std::error_code ec;
    const fs::path abs = fs::absolute(v, ec);
    return ec ? std::string(v) : abs.lexically_normal().string();
  }

  const fs::path wd = platform::WorkingDir();
  if (IsDevMode(wd) || EnvIs("HEADLESS", "true") || EnvIs("DOCKER", "true")) {
    for (const fs::path& p : {wd / kFileName, wd / kDevFolder / kFileName}) {
      if (FileExists(p)) return p.string();
    }
  }

  const auto home = platform::HomeDir();
  if (!home) return FileExists(wd / kFileName) ? (wd / kFileName).string() : kFileName;

  const fs::path dir = fs::path(*home) / kUserFolder;
  std::error_code ec;
  // The folder holds the passwords; a failure shows up later when the file is written.
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
  const fs::path target = dir / kFileName;
  if (!FileExists(target)) SeedFromTemplate(target, exe_path, wd);
  return target.string();
}

Config LoadConfig(const std::string& path) {
  std::string text;
  int err = 0;
  if (!ReadFile(path, text, err)) {
    if (err != ENOENT) throw Error("gagal membuka file config " + path + ": " + OsError(err));
    // First start: the defaults are used even when they cannot be stored; the settings
    // dialog's save reports the write problem.
    try {
      WriteOwnerOnly(path, json::Encode(DefaultConfigJson(), 2));
    } catch (const Error&) {
    }
    return DefaultConfig();
  }
  Config cfg;
  try {
    cfg = ConfigFromJson(ParseFirstValue(text));
  } catch (const std::exception& e) {
    throw Wrap("gagal parse file config json", e);
  }
  NormaliseServerPort(cfg);
  return cfg;
}

Manager::Manager(const std::string& path)
    : file_path_(path.empty() ? ResolveConfigPath() : path) {
  int removed = RemoveStaleSaveFiles(file_path_);
  for (const auto& copy : CopyPaths()) {
    if (copy.string() != file_path_) removed += RemoveStaleSaveFiles(copy.string());
  }
  if (removed > 0) ROVALT_LOG("🧹 {} berkas sementara config yang tertinggal dihapus", removed);
  cfg_ = std::make_shared<const Config>(LoadConfig(file_path_));
}

std::shared_ptr<const Config> Manager::GetConfig() const {
  std::shared_lock lock(mu_);
  return cfg_;
}

std::shared_ptr<const Config> Manager::UpdateAndSave(const json::Json& updates) {
  if (!updates.is_object()) {
    throw Error("format config tidak valid: data perubahan harus berupa objek JSON");
  }
  std::unique_lock lock(mu_);

  // An unreadable or broken file is replaced by what the page sends rather than blocking the
  // save: the dialog is how the user repairs it.
  json::Json obj = json::Json::object();
  std::string text;
  int err = 0;
  if (ReadFile(file_path_, text, err)) {
    try {
      json::Json current = ParseFirstValue(text);
      if (current.is_object()) obj = std::move(current);
    } catch (const json::Json::exception&) {
    }
  }
  for (const auto& [key, value] : updates.items()) obj[key] = value;
  ApplyPortRule(obj);

  Config cfg;
  try {
    cfg = ConfigFromJson(obj);
  } catch (const Error& e) {
    throw Wrap("format config tidak valid", e);
  }
  for (const auto& [key, db] : {std::pair{"database_main", &cfg.database_main},
                                std::pair{"database_sys", &cfg.database_sys},
                                std::pair{"database_ckpn", &cfg.database_ckpn}}) {
    if (!db->name.empty() && !IsValidDatabaseName(db->name)) {
      throw Error(std::string("format config tidak valid: nama database ") + key +
                  " tidak valid: " + db->name);
    }
  }

  const std::string bytes = json::Encode(obj, 2);
  try {
    WriteOwnerOnly(file_path_, bytes);
  } catch (const Error& e) {
    throw Wrap("gagal menulis file config " + file_path_, e);
  }

  // The other places a config.json is looked for get the same content, so whichever one a
  // later start picks agrees with this save. Copies are a convenience: one that cannot be
  // written does not fail the save, which already reached the managed file.
  for (const auto& copy : CopyPaths()) {
    if (copy.string() == file_path_ || !FileExists(copy)) continue;
    try {
      WriteOwnerOnly(copy, bytes);
    } catch (const Error&) {
    }
  }

  NormaliseServerPort(cfg);
  cfg_ = std::make_shared<const Config>(std::move(cfg));
  return cfg_;
}

std::unique_ptr<Manager> NewManager(const std::string& path) {
  return std::make_unique<Manager>(path);
}

}  // namespace rovalt
