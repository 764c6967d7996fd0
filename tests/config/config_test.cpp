/*
 * Exercises how the configuration is found, read, saved and recovered, mostly on real files in
 * temporary folders. The path comes from environment variables, the working directory or the
 * user's folder; LoadConfig turns the file into a record, and a manager keeps that record and
 * merges saves into the file. A save writes a new file beside the old one and renames it into
 * place, first for the managed file and then for copies that already exist. Tests watch or
 * interrupt that moment through a global hook, which has to be set back afterwards.
 */
#include "config/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/utils/error.h"
#include "test_support.h"

namespace rovalt {
namespace {

namespace fs = std::filesystem;
using json::Json;
using testing::ChdirGuard;
using testing::EnvGuard;
using testing::TempDir;

// Files are compared with this text byte for byte, so spacing, key order and the missing final
// newline all count. Several tests also use it as the content of an existing file.
constexpr const char* kDefaultsText = R"({
  "server": {
    "port": 44593,
    "bpr_name": "PT BPR QXB"
  },
  "database_main": {
    "host": "127.0.0.1",
    "port": 3306,
    "name": "bprzed",
    "user": "root",
    "password": ""
  },
  "database_sys": {
    "host": "127.0.0.1",
    "port": 3306,
    "name": "bprzed_sys",
    "user": "root",
    "password": ""
  },
  "database_ckpn": {
    "host": "127.0.0.1",
    "port": 3306,
    "name": "qxb_ckpn",
    "user": "root",
    "password": ""
  },
  "redis": {
    "host": "localhost",
    "port": 6379
  }
})";

// A file that cannot be opened reads as an empty text, the same as an empty file. Where the
// difference matters, a test has to check existence as well.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a file the way a hand edit or an older install leaves it: world-readable.
void Put(const fs::path& p, const std::string& content) {
  // Missing parent folders are made too, so a test can place a file at a path whose folders do not
  // exist yet.
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the mode is set. Setting the mode explicitly makes it 0644 whatever the umask.
  std::ofstream(p, std::ios::binary) << content;
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read);
}

// The status follows symbolic links, so for a link this is the mode of its target.
fs::perms Mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

void ExpectDatabase(const DatabaseConfig& d, const std::string& host, int64_t port,
                    const std::string& name, const std::string& user, const std::string& password) {
  EXPECT_EQ(d.host, host);
  EXPECT_EQ(d.port, port);
  EXPECT_EQ(d.name, name);
  EXPECT_EQ(d.user, user);
  EXPECT_EQ(d.password, password);
}

void ExpectDefaultDatabases(const Config& c) {
  ExpectDatabase(c.database_main, "127.0.0.1", 3306, "bprzed", "root", "");
  ExpectDatabase(c.database_sys, "127.0.0.1", 3306, "bprzed_sys", "root", "");
  ExpectDatabase(c.database_ckpn, "127.0.0.1", 3306, "qxb_ckpn", "root", "");
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Nothing of the machine running the tests may be found: no environment overrides, an empty
// home folder, an empty working directory and an executable whose neighbourhood is empty.
class ConfigEnv : public ::testing::Test {
 protected:
  // Passing an invented executable path keeps the folders around the real test binary out of the
  // search.
  std::string Resolve() const {
    return ResolveConfigPath(std::optional<std::string>(Exe().string()));
  }
  // Four folders deep, because the search climbs three levels above the executable's folder. The
  // highest place it looks in, x, is then still inside the temporary folder.
  fs::path Exe() const { return exe_root_.path() / "x" / "y" / "z" / "bin" / "rovalt"; }
  fs::path UserFile() const { return home_.path() / ".rovalt-backend" / "config.json"; }
  fs::path Wd() const { return wd_.path(); }
  fs::path DataFile() const { return data_.path() / "config.json"; }

  // The declaration order matters: the folders are built before the guards that use their paths,
  // and destroyed after them, so the process has left wd_ before that folder is removed.
  TempDir home_, wd_, exe_root_, data_;
  EnvGuard headless_{"HEADLESS", std::nullopt};
  EnvGuard docker_{"DOCKER", std::nullopt};
  EnvGuard rovalt_config_{"ROVALT_CONFIG", std::nullopt};
  EnvGuard config_path_{"CONFIG_PATH", std::nullopt};
  EnvGuard home_env_{"HOME", home_.str()};
  ChdirGuard cd_{wd_.path()};
};

TEST(FlexibleIntTest, ReadsIntegersAndNumericTextOnly) {
  // Text may have blanks around it and letters after its digits, so "12ab" gives 12, but "+-5"
  // gives 0. JSON numbers count only when written as integers within the signed 64-bit range:
  // 3306.0 and 1e3 give 0.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {R"(" 3307 ")", 3307},
      {R"("12ab")", 12},
      {R"("-5")", -5},
      {R"("+7")", 7},
      {R"("")", 0},
      {R"("   ")", 0},
      {R"("abc")", 0},
      {R"("+-5")", 0},
      {R"("99999999999999999999")", 0},
      {"3306.5", 0},
      {"3306.0", 0},
      {"1e3", 0},
      {"null", 0},
      {"true", 0},
      {"{}", 0},
      {"[3306]", 0},
      {"3306", 3306},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"18446744073709551615", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(FlexibleIntFromJson(Json::parse(text)), want) << text;
  }
}

TEST(DatabaseNameTest, AllowsOnlyPlainIdentifiersAndHyphensUpTo54) {
  // The length limit sits between 54 and 55 bytes. Names outside plain ASCII are refused along
  // with blanks, quotes, semicolons and path characters.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"bprzed", true},
      {"Bpr_Sys$2", true},
      {std::string(54, 'a'), true},
      {std::string(55, 'a'), false},
      {"", false},
      {"bpr-zed", true},
      {"bpr-x", true},
      {"-", true},
      {std::string(54, '-'), true},
      {std::string(55, '-'), false},
      {"bpr-x; DROP", false},
      {"bpr zed", false},
      {"bpr`zed", false},
      {"bpr;drop", false},
      {"b\xc3\xa4r", false},
      {"../etc", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(IsValidDatabaseName(name), want) << name;
}

TEST_F(ConfigEnv, MissingFileGetsOwnerOnlyDefaultsInUserFolder) {
  // Finding the path already creates the user's folder with owner-only access, but not the file.
  // It is LoadConfig that writes the defaults when the file is missing.
  const std::string path = Resolve();
  ASSERT_EQ(path, UserFile().string());
  EXPECT_EQ(Mode(UserFile().parent_path()), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(UserFile()));

  const Config c = LoadConfig(path);
  EXPECT_EQ(Slurp(UserFile()), kDefaultsText);
  EXPECT_EQ(Mode(UserFile()), kOwnerOnly);
  EXPECT_EQ(c.server.port, kDefaultServerPort);
  EXPECT_EQ(c.server.bpr_name, "PT BPR QXB");
  ExpectDefaultDatabases(c);
  EXPECT_EQ(c.redis.host, "localhost");
  EXPECT_EQ(c.redis.port, 6379);
}

TEST_F(ConfigEnv, ServerPortZeroOr4545ReadsAsStandardPortWithoutRewrite) {
  // The replacement of 0, 4545 and empty text belongs to the server port alone: the database port
  // of 0 in the same file stays 0. The replacement happens in the record, and the file keeps its
  // bytes.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"0", kDefaultServerPort},
      {"4545", kDefaultServerPort},
      {R"("4545")", kDefaultServerPort},
      {R"("")", kDefaultServerPort},
      {"8080", 8080},
      {R"(" 8081 ")", 8081},
  };
  for (const auto& [port, want] : cases) {
    const std::string text = R"({"server":{"port":)" + port + R"(},"database_main":{"port":0}})";
    Put(DataFile(), text);
    const Config c = LoadConfig(DataFile().string());
    EXPECT_EQ(c.server.port, want) << port;
    EXPECT_EQ(c.database_main.port, 0) << port;
    EXPECT_EQ(Slurp(DataFile()), text) << port;
  }
}

TEST_F(ConfigEnv, LoadKeepsMissingAndNullEmptyAndIgnoresTrailingContent) {
  struct Case {
    std::string text;
    int64_t server_port;
    std::string bpr_name;
    DatabaseConfig main;
  };
  // A missing section, a null section and a null field all read as empty, except that the server
  // port becomes the default. Content after the first complete object is ignored, and so is a byte
  // order mark before it. Loading accepts the database name a;b, which a save refuses.
  const std::vector<Case> cases = {
      {R"({"server":{"port":8080,"bpr_name":"BPR Maju"}})", 8080, "BPR Maju", {}},
      {R"({"server":{"port":8080}} {"server":{"port":1}} garbage {)", 8080, "", {}},
      {R"({"server":null,"database_main":{"host":null,"port":"3307","name":"a;b","x":[1]},)"
       R"("PAGE_API_URL":"http://x"})",
       kDefaultServerPort, "", DatabaseConfig{"", 3307, "a;b", "", ""}},
      {"null", kDefaultServerPort, "", {}},
      {"\xEF\xBB\xBF{\"database_main\":{\"user\":\"u\",\"password\":\"p\"}}", kDefaultServerPort,
       "", DatabaseConfig{"", 0, "", "u", "p"}},
  };
  for (const auto& tc : cases) {
    Put(DataFile(), tc.text);
    const Config c = LoadConfig(DataFile().string());
    SCOPED_TRACE(tc.text);
    EXPECT_EQ(c.server.port, tc.server_port);
    EXPECT_EQ(c.server.bpr_name, tc.bpr_name);
    ExpectDatabase(c.database_main, tc.main.host, tc.main.port, tc.main.name, tc.main.user,
                   tc.main.password);
    ExpectDatabase(c.database_sys, "", 0, "", "", "");
    ExpectDatabase(c.database_ckpn, "", 0, "", "", "");
    EXPECT_EQ(c.redis.host, "");
    EXPECT_EQ(c.redis.port, 0);
  }
}

TEST_F(ConfigEnv, LoadRefusesBrokenFilesAndWrongKinds) {
  // The second text must appear in the message. An empty one is found in any message, so the first
  // three cases check only the common beginning, and the others also that the message names the
  // offending part.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"{\"server\":", ""},
      {"not json", ""},
      {"[1,2]", "objek"},
      {R"({"database_sys":"127.0.0.1"})", "database_sys"},
      {R"({"server":{"bpr_name":5}})", "server.bpr_name"},
      {R"({"database_ckpn":{"password":123}})", "database_ckpn.password"},
      {R"({"redis":{"host":true}})", "redis.host"},
  };
  for (const auto& [text, mention] : cases) {
    Put(DataFile(), text);
    try {
      LoadConfig(DataFile().string());
      ADD_FAILURE() << "loaded: " << text;
    } catch (const Error& e) {
      const std::string msg = e.what();
      EXPECT_TRUE(StartsWith(msg, "gagal parse file config json: ")) << msg;
      EXPECT_NE(msg.find(mention), std::string::npos) << msg;
    }
  }
}

TEST_F(ConfigEnv, LoadOfAFolderIsAnOpenError) {
  // A folder exists but has no content to parse, so the message has to blame the opening and not
  // the JSON.
  fs::create_directory(DataFile());
  try {
    LoadConfig(DataFile().string());
    ADD_FAILURE() << "a folder loaded";
  } catch (const Error& e) {
    EXPECT_TRUE(StartsWith(e.what(), "gagal membuka file config " + DataFile().string() + ": "))
        << e.what();
  }
}

TEST_F(ConfigEnv, EnvironmentPathsMustNameExistingFiles) {
  Put(data_.path() / "a.json", "{}");
  Put(data_.path() / "b.json", "{}");
  fs::create_directory(data_.path() / "folder");
  const std::string a = (data_.path() / "a.json").string();
  const std::string b = (data_.path() / "b.json").string();
  struct Case {
    std::optional<std::string> rovalt_config, config_path;
    std::string want;
  };
  // ROVALT_CONFIG comes before CONFIG_PATH, and a value that is empty, missing on disk or a folder
  // is passed over instead of ending the search. When neither fits, the user's file is the answer.
  const std::vector<Case> cases = {
      {a, b, a},
      {(data_.path() / "folder").string(), b, b},
      {(data_.path() / "missing.json").string(), b, b},
      {"", b, b},
      {std::nullopt, b, b},
      // Relative names are made absolute against the working directory.
      {"../" + data_.path().filename().string() + "/a.json", std::nullopt, a},
      {(data_.path() / "folder").string(), (data_.path() / "missing.json").string(),
       UserFile().string()},
  };
  for (const auto& tc : cases) {
    // These guards replace the fixture's unset variables for one round, so no value leaks into the
    // next case.
    EnvGuard r("ROVALT_CONFIG", tc.rovalt_config);
    EnvGuard c("CONFIG_PATH", tc.config_path);
    EXPECT_EQ(Resolve(), tc.want) << tc.rovalt_config.value_or("<unset>") << " / "
                                  << tc.config_path.value_or("<unset>");
  }
}

TEST_F(ConfigEnv, HeadlessDockerAndDevTreeUseWorkingDirectoryFiles) {
  struct Case {
    std::string env, value;          // one variable set for the case (empty: none)
    std::vector<std::string> files;  // created under the working directory
    std::string want;                // relative to the working directory; empty: user file
  };
  // The variable must be exactly "true"; "True" and "1" do not count. Without it, a config.json in
  // the working directory is used in place only when a CMakeLists.txt stands beside it. In both
  // modes the file at the top comes before the one in backend-rovalt.
  const std::vector<Case> cases = {
      {"HEADLESS", "true", {"config.json", "backend-rovalt/config.json"}, "config.json"},
      {"HEADLESS", "true", {"backend-rovalt/config.json"}, "backend-rovalt/config.json"},
      {"HEADLESS", "true", {}, ""},
      {"HEADLESS", "True", {"config.json"}, ""},
      {"HEADLESS", "1", {"config.json"}, ""},
      {"DOCKER", "true", {"config.json"}, "config.json"},
      {"", "", {"CMakeLists.txt", "config.json"}, "config.json"},
      {"",
       "",
       {"backend-rovalt/CMakeLists.txt", "backend-rovalt/config.json"},
       "backend-rovalt/config.json"},
      {"", "", {"config.json"}, ""},
  };
  for (const auto& tc : cases) {
    TempDir wd;
    ChdirGuard cd(wd.path());
    // Optional because some cases set no variable at all, which differs from setting one to an
    // empty value.
    std::optional<EnvGuard> env;
    if (!tc.env.empty()) env.emplace(tc.env, tc.value);
    for (const auto& f : tc.files) Put(wd.path() / f, "{}");
    const std::string want = tc.want.empty() ? UserFile().string() : (wd.path() / tc.want).string();
    EXPECT_EQ(Resolve(), want) << tc.env << "=" << tc.value << " "
                               << ::testing::PrintToString(tc.files);
    // Cases that end at the user's file can seed it from the working directory's config.json, so
    // it is removed to give the next case a fresh start.
    fs::remove(UserFile());
  }
}

TEST_F(ConfigEnv, WithoutHomeFolderFallsBackToWorkingDirectory) {
  // With no home folder to use, the answer is the bare relative name while no file exists, and the
  // absolute path once one does.
  EnvGuard home("HOME", "");
  EXPECT_EQ(Resolve(), "config.json");
  Put(Wd() / "config.json", "{}");
  EXPECT_EQ(Resolve(), (Wd() / "config.json").string());
}

TEST_F(ConfigEnv, ExistingUserFileIsNeverReplacedByTemplate) {
  Put(UserFile(), R"({"server":{"bpr_name":"milik user"}})");
  // This template is the first place a missing user file would be seeded from, so a replacement
  // would show in the content.
  Put(Exe().parent_path().parent_path() / "Resources" / "config.json", R"({"t":"resources"})");
  EXPECT_EQ(Resolve(), UserFile().string());
  EXPECT_EQ(Slurp(UserFile()), R"({"server":{"bpr_name":"milik user"}})");
}

TEST_F(ConfigEnv, MissingUserFileIsSeededFromFirstTemplateFound) {
  const fs::path exe_dir = Exe().parent_path();
  // The list is in search order: the places around the executable come before the working
  // directory. The third entry lies three levels above the executable's folder.
  const std::vector<fs::path> templates = {
      exe_dir.parent_path() / "Resources" / "config.json",
      exe_dir / "config.json",
      exe_dir.parent_path().parent_path().parent_path() / "config.json",
      Wd() / "config.json",
      Wd() / "backend-rovalt" / "config.json",
  };
  for (size_t i = 0; i < templates.size(); ++i) {
    Put(templates[i], "{\"template\":" + std::to_string(i) + "}");
  }
  // Take away the winner each round so the next one in line has to be found.
  for (size_t i = 0; i < templates.size(); ++i) {
    ASSERT_EQ(Resolve(), UserFile().string());
    EXPECT_EQ(Slurp(UserFile()), "{\"template\":" + std::to_string(i) + "}") << templates[i];
    EXPECT_EQ(Mode(UserFile()), kOwnerOnly);
    fs::remove(UserFile());
    fs::remove(templates[i]);
  }
  // With every template gone, resolving still answers the user's path but creates no file there.
  Resolve();
  EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(ConfigEnv, EmptyTemplateSeedsNothing) {
  // The first template found decides, even when it is empty: the search does not go on to the
  // filled one beside the executable.
  Put(Exe().parent_path().parent_path() / "Resources" / "config.json", "");
  Put(Exe().parent_path() / "config.json", R"({"t":1})");
  EXPECT_EQ(Resolve(), UserFile().string());
  EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(ConfigEnv, ManagerStoresPathAsGivenOrResolves) {
  // A given path is kept as it is, without being made absolute, so it depends on the working
  // directory. Creating the manager loads it, which writes the default file there.
  EXPECT_EQ(NewManager("config.json")->GetFilePath(), "config.json");
  EXPECT_TRUE(fs::exists(Wd() / "config.json"));

  Put(DataFile(), R"({"server":{"bpr_name":"Dari env"}})");
  EnvGuard env("ROVALT_CONFIG", DataFile().string());
  // An empty path asks the manager to resolve one, here from ROVALT_CONFIG.
  const auto m = NewManager("");
  EXPECT_EQ(m->GetFilePath(), DataFile().string());
  EXPECT_EQ(m->GetConfig()->server.bpr_name, "Dari env");
}

TEST_F(ConfigEnv, SaveOfServerOnlyKeepsDatabaseSections) {
  // A stray tail after the object must not cost the sections that the load saw.
  Put(DataFile(), std::string(kDefaultsText) + "\n}garbage");
  const auto m = NewManager(DataFile().string());
  const auto before = m->GetConfig();

  // The port is sent as text on purpose: the file keeps the text "8081", while the record holds
  // the number 8081.
  const auto after =
      m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"BPR Baru","port":"8081"}})"));
  EXPECT_EQ(after, m->GetConfig());
  EXPECT_EQ(after->server.port, 8081);
  EXPECT_EQ(after->server.bpr_name, "BPR Baru");
  ExpectDefaultDatabases(*after);
  // A record handed out earlier keeps its old values, because a save puts a new record in its
  // place instead of changing the shared one.
  EXPECT_EQ(before->server.bpr_name, "PT BPR QXB");

  const Json file = Json::parse(Slurp(DataFile()));
  EXPECT_EQ(file["server"]["port"], "8081");
  EXPECT_EQ(file["database_main"]["name"], "bprzed");
  EXPECT_EQ(file["database_ckpn"]["name"], "qxb_ckpn");
  ExpectDefaultDatabases(LoadConfig(DataFile().string()));
}

TEST(HttpSectionTest, BodyTimeoutIsReadFromItsOwnSectionAndSurvivesAServerSave) {
  // A missing or null section, a missing field and a text without digits all give 0, while numeric
  // text may have blanks around it.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {R"({})", 0},
      {R"({"http":null})", 0},
      {R"({"http":{}})", 0},
      {R"({"http":{"body_timeout_seconds":25}})", 25},
      {R"({"http":{"body_timeout_seconds":" 40 "}})", 40},
      {R"({"http":{"body_timeout_seconds":"lama"}})", 0},
      // In the server section it is not read: the settings dialog saves that section whole.
      {R"({"server":{"body_timeout_seconds":25}})", 0},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(ConfigFromJson(Json::parse(text)).http.body_timeout_seconds, want) << text;
  // A section that is neither an object nor null is refused as a whole instead of being read as
  // empty.
  EXPECT_THROW(ConfigFromJson(Json::parse(R"({"http":5})")), Error);
}

TEST(HttpSectionTest, BodyLimitIsReadFromItsOwnSection) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {R"({})", 0},  // the built-in default then
      {R"({"http":{"body_limit_mib":64}})", 64},
      {R"({"http":{"body_limit_mib":" 8 "}})", 8},
      {R"({"http":{"body_limit_mib":"besar"}})", 0},
      {R"({"server":{"body_limit_mib":64}})", 0},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(ConfigFromJson(Json::parse(text)).http.body_limit_mib, want) << text;
  EXPECT_EQ(kDefaultBodyLimitMib, 16);
}

TEST_F(ConfigEnv, ASaveOfTheServerSectionKeepsTheHttpSection) {
  // The save below sends a server section alone, so the timeout can survive only by being carried
  // over from the existing file.
  Put(DataFile(), R"({"server":{"port":8080},"http":{"body_timeout_seconds":25}})");
  const auto m = NewManager(DataFile().string());
  const auto after = m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"BPR Baru","port":8081}})"));
  EXPECT_EQ(after->http.body_timeout_seconds, 25);
  EXPECT_EQ(LoadConfig(DataFile().string()).http.body_timeout_seconds, 25);
}

TEST_F(ConfigEnv, SavePortRule) {
  struct Case {
    std::string server;
    Json file_port;
    int64_t record_port;
  };
  // File and record follow different rules. A missing, null, empty or zero port is written as the
  // default number, but 4545 is written as sent and becomes the default only when read. The text "
  // 9000 " keeps its blanks in the file and reads as 9000.
  const std::vector<Case> cases = {
      {R"({"bpr_name":"A"})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":"0"})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":""})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":0})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":0.0})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":null})", kDefaultServerPort, kDefaultServerPort},
      {R"({"port":4545})", 4545, kDefaultServerPort},
      {R"({"port":" 9000 "})", " 9000 ", 9000},
      {R"({"port":9001})", 9001, 9001},
  };
  const auto m = NewManager(DataFile().string());
  for (const auto& tc : cases) {
    const auto cfg = m->UpdateAndSave(Json::parse(R"({"server":)" + tc.server + "}"));
    const Json file = Json::parse(Slurp(DataFile()));
    EXPECT_EQ(file["server"]["port"], tc.file_port) << tc.server;
    // Equal numbers of different kinds compare equal; the file must hold an integer.
    EXPECT_EQ(file["server"]["port"].is_number_integer(), tc.file_port.is_number()) << tc.server;
    EXPECT_EQ(cfg->server.port, tc.record_port) << tc.server;
  }
}

TEST_F(ConfigEnv, SaveWritesSortedKeysAndKeepsUnknownKeys) {
  const auto m = NewManager(DataFile().string());
  // Creating the manager wrote the defaults. Removing them makes the save start from an empty
  // file, so the exact text below shows that sections held only in the record are not written
  // back.
  fs::remove(DataFile());

  m->UpdateAndSave(
      Json::parse(R"({"zeta":{"b":1,"a":[{"y":1,"x":"<&>"}]},"server":{"bpr_name":"A"},)"
                  R"("PAGE_API_URL":"http://127.0.0.1:44593"})"));
  EXPECT_EQ(Slurp(DataFile()), R"({
  "PAGE_API_URL": "http://127.0.0.1:44593",
  "server": {
    "bpr_name": "A",
    "port": 44593
  },
  "zeta": {
    "a": [
      {
        "x": "\u003c\u0026\u003e",
        "y": 1
      }
    ],
    "b": 1
  }
})");
  EXPECT_EQ(Mode(DataFile()), kOwnerOnly);

  // The second save merges into the file left by the first one: the unknown keys it does not name
  // stay, and the new one is added.
  m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"B","port":9000},"PAGE_BPR_NAME":"B"})"));
  const Json file = Json::parse(Slurp(DataFile()));
  EXPECT_EQ(file["PAGE_API_URL"], "http://127.0.0.1:44593");
  EXPECT_EQ(file["PAGE_BPR_NAME"], "B");
  EXPECT_EQ(file["zeta"]["b"], 1);
  EXPECT_EQ(file["server"], Json::parse(R"({"bpr_name":"B","port":9000})"));
}

TEST_F(ConfigEnv, SaveRefusesBadContentAndWritesNothing) {
  // An expected text that ends in a blank is compared as a beginning, because the parser's own
  // words follow it. The two database name cases must match in full, since their message repeats
  // the refused name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"database_main":"127.0.0.1"})", "format config tidak valid: "},
      {R"({"server":{"bpr_name":5}})", "format config tidak valid: "},
      {R"({"redis":[1]})", "format config tidak valid: "},
      {R"([{"server":{}}])", "format config tidak valid: "},
      {R"({"database_sys":{"name":"sys; DROP DATABASE x"}})",
       "format config tidak valid: nama database database_sys tidak valid: sys; DROP DATABASE x"},
      {R"({"database_ckpn":{"name":")" + std::string(55, 'c') + R"("}})",
       "format config tidak valid: nama database database_ckpn tidak valid: " +
           std::string(55, 'c')},
  };
  // A copy in the working directory would be rewritten by a successful save, so its unchanged
  // content shows that validation comes before any write.
  Put(Wd() / "config.json", "copy");
  const auto m = NewManager(DataFile().string());
  const auto before = m->GetConfig();
  for (const auto& [body, want] : cases) {
    try {
      m->UpdateAndSave(Json::parse(body));
      ADD_FAILURE() << "saved: " << body;
    } catch (const Error& e) {
      const std::string msg = e.what();
      EXPECT_TRUE(want.back() == ' ' ? StartsWith(msg, want) : msg == want) << msg;
    }
    EXPECT_EQ(Slurp(DataFile()), kDefaultsText) << body;
    EXPECT_EQ(Slurp(Wd() / "config.json"), "copy") << body;
    EXPECT_EQ(m->GetConfig(), before) << body;
  }
}

TEST_F(ConfigEnv, SaveRewritesExistingCopiesOnly) {
  // The managed file is the source of the merge: its database name reaches the copies, whose old
  // content is dropped and is not even valid JSON.
  Put(DataFile(), R"({"database_main":{"name":"bank"}})");
  Put(Wd() / "config.json", "old");
  Put(UserFile(), "old");
  // Its folder exists, so only the rule keeps this copy from being created.
  fs::create_directory(Wd() / "backend-rovalt");
  const auto m = NewManager(DataFile().string());

  m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"Salinan"}})"));
  const std::string saved = Slurp(DataFile());
  EXPECT_EQ(Json::parse(saved)["database_main"]["name"], "bank");
  for (const fs::path& p : {DataFile(), Wd() / "config.json", UserFile()}) {
    EXPECT_EQ(Slurp(p), saved) << p;
    EXPECT_EQ(Mode(p), kOwnerOnly) << p;
  }
  EXPECT_FALSE(fs::exists(Wd() / "backend-rovalt" / "config.json"));
}

TEST_F(ConfigEnv, FailedWriteKeepsRecord) {
  const fs::path path = data_.path() / "no-such-folder" / "config.json";
  // A missing folder does not stop the manager from starting. It holds the defaults in memory, and
  // the failure shows at the first save.
  const auto m = NewManager(path.string());
  const auto before = m->GetConfig();
  EXPECT_EQ(before->server.bpr_name, "PT BPR QXB");
  try {
    m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"X"}})"));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const Error& e) {
    EXPECT_TRUE(StartsWith(e.what(), "gagal menulis file config " + path.string() + ": "))
        << e.what();
  }
  EXPECT_EQ(m->GetConfig(), before);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ConfigEnv, SaveAcceptsHyphenatedDatabaseName) {
  // The name has to pass the check on saving and come back unchanged on loading.
  const auto m = NewManager(DataFile().string());
  const auto cfg = m->UpdateAndSave(Json::parse(R"({"database_main":{"name":"bpr-x"}})"));
  EXPECT_EQ(cfg->database_main.name, "bpr-x");
  EXPECT_EQ(LoadConfig(DataFile().string()).database_main.name, "bpr-x");
}

// Entries of a folder other than the ones named: what a save left behind.
std::vector<fs::path> Others(const fs::path& dir, const std::vector<fs::path>& known) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Paths are compared as written, not as files, so the known ones must be built from the same
    // folder path that is passed in. Otherwise they would be reported as left behind.
    if (std::find(known.begin(), known.end(), e.path()) == known.end()) out.push_back(e.path());
  }
  return out;
}

// The seam is a plain pointer; a test sets it for its saves only.
struct HookGuard {
  explicit HookGuard(BeforeRenameHook hook) { g_config_before_rename_hook = hook; }
  // Without this, later saves in the same process would still call the hook.
  ~HookGuard() { g_config_before_rename_hook = nullptr; }
};

class UmaskGuard {
 public:
  // umask returns the mask it replaces, so one call both sets the new mask and gives the value to
  // restore.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// Which write (0: the managed file, 1: the first copy) the child is killed at.
int g_kill_at = 0;
// Only the forked child counts here. The parent's value stays 0, so each round's child starts at 0
// without a reset.
int g_writes = 0;

// The save runs in a forked child that kills itself inside the hook, when the new file is complete
// but not yet renamed. SIGKILL runs no destructors or handlers, so the parent finds the folders as
// a sudden end of the process would leave them.
TEST_F(ConfigEnv, SaveKilledBeforeRenameLeavesOldFileByteForByte) {
  // Hand-formatted, so any rewrite, even of the same values, would show.
  const std::string old_main = R"({"database_main":{"name":"bank"}}   )";
  const std::string old_copy = R"({"server" : {"bpr_name":"salinan"}})";
  for (const int kill_at : {0, 1}) {
    SCOPED_TRACE(kill_at);
    TempDir data;
    const fs::path file = data.path() / "config.json";
    Put(file, old_main);
    Put(Wd() / "config.json", old_copy);
    const auto m = NewManager(file.string());

    // Set before the fork, because the child works on its own copy of the globals made at that
    // moment.
    g_kill_at = kill_at;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    // The child must not return into the test framework. Leaving through _exit also skips the
    // destructors that would delete the folders the parent is about to examine.
    if (pid == 0) {
      // The hook is a plain function pointer, so the lambda can capture nothing and reads its
      // target from globals. For target 1 the first call compares 0 and goes on, and the second
      // compares 1 and kills.
      g_config_before_rename_hook = [](const std::string&, const std::string&) {
        if (g_writes++ == g_kill_at) std::raise(SIGKILL);
      };
      try {
        m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"tidak pernah"}})"));
      } catch (...) {
      }
      ::_exit(3);  // only when the seam was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // This also catches a child that never reached the hook: it exits with 3 and is not ended by a
    // signal.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const fs::path killed = kill_at == 0 ? file : Wd() / "config.json";
    const std::string old_killed = kill_at == 0 ? old_main : old_copy;
    EXPECT_EQ(Slurp(killed), old_killed);
    if (kill_at == 1) {
      // The managed file was already replaced as a whole before the copy's turn came.
      EXPECT_EQ(Json::parse(Slurp(file))["server"]["bpr_name"], "tidak pernah");
    } else {
      // The copies come after the managed file, so a kill at the first write leaves the copy alone
      // too.
      EXPECT_EQ(Slurp(Wd() / "config.json"), old_copy);
      EXPECT_EQ(LoadConfig(file.string()).database_main.name, "bank");
    }
    // The killed write's new file stays beside the old one under its own name: complete and
    // owner-only, it never took the old file's place.
    const std::vector<fs::path> left = Others(killed.parent_path(), {killed});
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(Mode(left[0]), kOwnerOnly);
    EXPECT_EQ(Json::parse(Slurp(left[0]))["database_main"]["name"], "bank");
    fs::remove(left[0]);
  }
}

// A save killed before its rename leaves its new file behind; the next start removes those of
// processes that are gone (beside the managed file and beside a copy), never a live process's
// save in flight nor a file that only looks alike.
TEST_F(ConfigEnv, NextStartRemovesSaveFilesOfKilledSavesOnly) {
  const fs::path file = DataFile();
  Put(file, R"({"database_main":{"name":"bank"}})");
  Put(Wd() / "config.json", R"({"server":{"bpr_name":"salinan"}})");
  // The child ends at once and waitpid collects it, which gives a process id that was real and is
  // now gone.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  // The parent of the test process serves as the living foreign process: its id must protect the
  // file that carries it.
  const std::string d = std::to_string(dead), live = std::to_string(::getppid());
  const std::vector<std::string> stale = {".config.json.tmp-" + d + "-0",
                                          ".config.json.tmp-" + d + "-17"};
  // Each name misses one condition: a living process, this process itself, no counter, a counter
  // with a letter, another base name, and no leading dot.
  const std::vector<std::string> kept = {".config.json.tmp-" + live + "-0",
                                         ".config.json.tmp-" + std::to_string(::getpid()) + "-3",
                                         ".config.json.tmp-" + d,
                                         ".config.json.tmp-" + d + "-0x",
                                         ".other.json.tmp-" + d + "-0",
                                         "config.json.tmp-" + d + "-0"};
  for (const auto& name : stale) {
    Put(file.parent_path() / name, "");  // the 0-byte file of a kill before the first write
    Put(Wd() / name, "{}");
  }
  for (const auto& name : kept) Put(file.parent_path() / name, "{}");

  // The cleaning happens while the manager is created, so the checks below need no save first.
  const auto m = NewManager(file.string());
  EXPECT_EQ(m->GetConfig()->database_main.name, "bank");
  for (const auto& name : stale) {
    EXPECT_FALSE(fs::exists(file.parent_path() / name)) << name;
    EXPECT_FALSE(fs::exists(Wd() / name)) << name;
  }
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(file.parent_path() / name)) << name;
  EXPECT_EQ(Slurp(Wd() / "config.json"), R"({"server":{"bpr_name":"salinan"}})");
}

// The console's statement limit: 120 s unless set, within 1 s … a day.
TEST(ConsoleConfigTest, StatementTimeLimitDefaultsAndBounds) {
  struct Case {
    const char* json;
    int64_t seconds;
  };
  // Zero and negative limits count as not set and give 120 instead of the lower bound, while a
  // limit that is too large is cut to 86400.
  const Case cases[] = {
      {R"({})", 120},
      {R"({"console":null})", 120},
      {R"({"console":{"statement_time_limit_seconds":30}})", 30},
      {R"({"console":{"statement_time_limit_seconds":" 45 "}})", 45},
      {R"({"console":{"statement_time_limit_seconds":0}})", 120},
      {R"({"console":{"statement_time_limit_seconds":-5}})", 120},
      {R"({"console":{"statement_time_limit_seconds":999999}})", 86400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleStatementSeconds(ConfigFromJson(Json::parse(c.json))), c.seconds) << c.json;
  }
  EXPECT_THROW(ConfigFromJson(Json::parse(R"({"console":5})")), Error);
}

// What one write looked like between finishing the new file and renaming it: the new file's mode
// and bytes, and what the target still held.
struct SeenWrite {
  fs::path temp, target;
  fs::perms temp_mode;
  std::string temp_bytes, target_bytes;
};
std::vector<SeenWrite> g_seen;

void RecordWrite(const std::string& temp, const std::string& target) {
  std::error_code ec;
  // Slurp would give an empty text for a missing target, so the marker keeps a first write apart
  // from one over an empty file. With the error code, exists reports a problem instead of throwing
  // inside the save.
  const std::string target_bytes = fs::exists(target, ec) ? Slurp(target) : "<none>";
  g_seen.push_back({temp, target, Mode(temp), Slurp(temp), target_bytes});
}

TEST_F(ConfigEnv, EveryWrittenFileIsOwnerOnlyAtEveryMomentWhateverTheUmask) {
  // A mask of 0 removes no permission bits, so the mode seen is the one the file was created with
  // and does not come from the environment.
  const UmaskGuard umask(0);
  const HookGuard hook(&RecordWrite);
  g_seen.clear();
  const fs::path file = DataFile();
  const std::vector<fs::path> copies = {Wd() / "config.json", UserFile()};
  // The copies start as world-readable, so the owner-only mode at the end must come from the save.
  for (const auto& p : copies) Put(p, "old");

  // First start: the defaults are written the same way.
  const auto m = NewManager(file.string());
  // Exactly one write: starting creates the managed file but leaves existing copies as they are.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].target, file);
  EXPECT_EQ(g_seen[0].target_bytes, "<none>");
  EXPECT_EQ(g_seen[0].temp_bytes, kDefaultsText);

  g_seen.clear();
  m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"Mode"}})"));
  const std::string saved = Slurp(file);
  // The managed file and two copies, the managed one first. If a later write fails or is cut
  // short, the main file is already complete.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].target, file);
  EXPECT_EQ(g_seen[0].target_bytes, kDefaultsText);
  for (size_t i = 0; i < g_seen.size(); ++i) {
    const SeenWrite& w = g_seen[i];
    SCOPED_TRACE(w.target);
    EXPECT_EQ(w.temp_mode, kOwnerOnly);
    // A rename replaces its target in one step only within one file system, so the new file has to
    // be in the target's own folder.
    EXPECT_EQ(w.temp.parent_path(), w.target.parent_path());
    EXPECT_NE(w.temp, w.target);
    EXPECT_EQ(w.temp_bytes, saved);  // complete before it takes the name
    if (i > 0) {
      EXPECT_EQ(w.target_bytes, "old");
    }
    // By now the rename has moved the new file to its final name.
    EXPECT_FALSE(fs::exists(w.temp));
  }
  for (const fs::path& p : {file, copies[0], copies[1]}) {
    EXPECT_EQ(Slurp(p), saved) << p;
    EXPECT_EQ(Mode(p), kOwnerOnly) << p;
  }
  EXPECT_TRUE(Others(file.parent_path(), {file}).empty());
}

TEST_F(ConfigEnv, FailedRenameRemovesNewFileAndAnswersWriteError) {
  const auto m = NewManager(DataFile().string());
  const auto before = m->GetConfig();
  // A folder with something in it cannot be renamed over.
  fs::remove(DataFile());
  // Put creates the parent folders, so this turns config.json itself into a folder that holds a
  // file.
  Put(DataFile() / "isi", "x");
  try {
    m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"X"}})"));
    ADD_FAILURE() << "saved over a folder";
  } catch (const Error& e) {
    EXPECT_TRUE(StartsWith(e.what(), "gagal menulis file config " + DataFile().string() + ": "))
        << e.what();
  }
  EXPECT_EQ(m->GetConfig(), before);
  // The new file was already written when the rename failed, so the save has to remove it itself.
  EXPECT_TRUE(Others(data_.path(), {DataFile()}).empty());
  EXPECT_EQ(Slurp(DataFile() / "isi"), "x");
}

TEST_F(ConfigEnv, SaveThroughLinkKeepsLinkAndWritesItsTarget) {
  const fs::path real = data_.path() / "real.json";
  Put(real, R"({"server":{"bpr_name":"A"}})");
  fs::create_symlink(real, DataFile());
  const auto m = NewManager(DataFile().string());
  m->UpdateAndSave(Json::parse(R"({"server":{"bpr_name":"B"}})"));
  // Renaming onto the link's own name would replace the link with a plain file and leave real.json
  // with its old content.
  EXPECT_TRUE(fs::is_symlink(DataFile()));
  EXPECT_EQ(Json::parse(Slurp(real))["server"]["bpr_name"], "B");
  // Put created the target as 0644, so the save also tightens the mode of a file reached through a
  // link.
  EXPECT_EQ(Mode(real), kOwnerOnly);
  EXPECT_TRUE(Others(data_.path(), {DataFile(), real}).empty());
}

// A small tmpfs of the test's own, unmounted however the test ends.
class TmpfsMount {
 public:
  // Mounting needs privileges that a test run may lack. The reason is kept as text instead of
  // thrown, so the test can skip itself.
  TmpfsMount(const fs::path& dir, size_t bytes) : dir_(dir) {
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("rovalt-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                opts.c_str()) != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~TmpfsMount() {
    // Unmounts only what was mounted. The detach flag takes the mount out of the tree even while
    // something still uses it, so the folder can be deleted afterwards.
    if (error_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  // Empty once mounted.
  const std::string& error() const { return error_; }

 private:
  fs::path dir_;
  std::string error_;
};

// Writes to a new file until the file system refuses; returns the errno that stopped it.
int FillUp(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const std::string block(4096, 'x');
  int err = 0;
  for (size_t size = block.size(); size > 0 && err == 0;) {
    // A short write counts as progress too. The loop then tries again and gets the error once
    // nothing more fits.
    if (::write(fd, block.data(), size) >= 0) continue;
    // A full disk ends the loop only at the size of one byte; any other error ends it at once. The
    // errno is kept in err because close could change it.
    if (errno != ENOSPC || size == 1) {
      err = errno;
    } else {
      size = 1;  // down to single bytes, so that not even part of a page stays free
    }
  }
  ::close(fd);
  return err;
}

TEST_F(ConfigEnv, SaveOnFullFileSystemAnswersWriteErrorAndKeepsOldFile) {
  const fs::path dir = data_.path() / "kecil";
  fs::create_directory(dir);
  // Declared after the fixture's folders exist and destroyed before they are, so the unmount comes
  // before data_ is deleted.
  const TmpfsMount tmpfs(dir, 256 * 1024);
  if (!tmpfs.error().empty()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << tmpfs.error();

  const fs::path file = dir / "config.json";
  // The extra blank makes the file differ from the defaults, so a rewrite with the same values
  // would still show.
  const std::string old_text = std::string(kDefaultsText) + " ";
  Put(file, old_text);
  const auto m = NewManager(file.string());
  const auto before = m->GetConfig();
  const fs::path filler = dir / "isi";
  // The file system has to be truly full; if filling stopped for another reason, the save below
  // would prove nothing.
  ASSERT_EQ(FillUp(filler), ENOSPC);

  // The 64 KiB name fits easily into the 256 KiB file system once the filler is gone, but not
  // while it is full.
  const Json larger = {{"server", {{"bpr_name", std::string(64 * 1024, 'B')}}}};
  try {
    m->UpdateAndSave(larger);
    ADD_FAILURE() << "saved onto a full file system";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "gagal menulis file config " + file.string() + ": " + std::strerror(ENOSPC));
  }
  EXPECT_EQ(Slurp(file), old_text);
  EXPECT_EQ(m->GetConfig(), before);
  // The partly written new file must be gone as well, or each failed save would take up more of
  // the disk.
  EXPECT_TRUE(Others(dir, {file, filler}).empty());

  // With room again the same save goes through: the disk alone stopped it.
  fs::remove(filler);
  EXPECT_EQ(m->UpdateAndSave(larger)->server.bpr_name, std::string(64 * 1024, 'B'));
}

}  // namespace
}  // namespace rovalt
