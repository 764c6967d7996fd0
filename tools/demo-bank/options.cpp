/*
 * Turns the command line into an Options value, then into the server account and database names a
 * run works on. ParseOptions checks the form and range of values but opens no file. Connection
 * options that were not given stay unset, which is how ResolveTarget knows what to take from the
 * configuration file. Bad input ends in an Error whose text names the option or value at fault.
 */
#include "options.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "pkg/utils/error.h"

namespace rovalt::demobank {
namespace {

// Accepts a value only when the whole text is a number within lo..hi, both ends included. "12x"
// stops before the end, an empty text has no digits and an overflow sets ec, so all three are
// refused.
int64_t ParseInt(const std::string& name, const std::string& value, int64_t lo, int64_t hi) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || p != value.data() + value.size() || v < lo || v > hi) {
    throw Error("nilai tidak valid untuk " + name + ": " + value);
  }
  return v;
}

}  // namespace

std::string Usage() {
  return "pemakaian: demo-bank [--scale small|medium|large] [--generation 1|2] [--seed N]\n"
         "                 [--months N] [--variant TOKEN[,TOKEN...]]... [--rebuild] [--patch]\n"
         "                 [--fill-slik PREFIX] [--fill-lapbul PREFIX]\n"
         "                 [--host H] [--port P] [--user U] [--password P]\n"
         "                 [--main-db NAMA] [--sys-db NAMA]\n"
         "Tanpa --host/--port/--user/--password/--main-db/--sys-db dipakai config.json di\n"
         "folder kerja (database_main, database_sys).\n"
         "--patch: sekali saja, patch skema (Patch Master) lalu pemetaan kas dan entri buku\n"
         "bank demo, sehingga setiap laporan dapat langsung dibuat.\n";
}

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it, so "--user --patch" sets
    // the user to "--patch" and does not turn patching on.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw Error("opsi " + arg + " perlu nilai");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--rebuild") {
      o.rebuild = true;
    } else if (arg == "--patch") {
      o.patch = true;
    } else if (arg == "--fill-slik") {
      o.fill_slik = value();
    } else if (arg == "--fill-lapbul") {
      o.fill_lapbul = value();
    } else if (arg == "--scale") {
      std::string v = value();
      if (v == "small") {
        o.scale = Scale::kSmall;
      } else if (v == "medium") {
        o.scale = Scale::kMedium;
      } else if (v == "large") {
        o.scale = Scale::kLarge;
      } else {
        throw Error("nilai tidak valid untuk --scale: " + v);
      }
    } else if (arg == "--generation") {
      o.generation = static_cast<int>(ParseInt(arg, value(), 1, 2));
    } else if (arg == "--seed") {
      // Not read through ParseInt, whose signed result cannot hold the upper half of the 64-bit
      // seeds.
      std::string v = value();
      uint64_t s = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
      if (ec != std::errc() || p != v.data() + v.size()) {
        throw Error("nilai tidak valid untuk --seed: " + v);
      }
      o.seed = s;
    } else if (arg == "--months") {
      // Zero is refused here because months == 0 in Options stands for the scale's own length.
      o.months = static_cast<int>(ParseInt(arg, value(), 1, 36));
    } else if (arg == "--variant") {
      std::stringstream in(value());
      std::string token;
      // Empty pieces are dropped and repeated options add up: "a,,b" followed by "--variant c"
      // gives a, b, c.
      while (std::getline(in, token, ',')) {
        if (!token.empty()) o.variants.push_back(token);
      }
    } else if (arg == "--host") {
      o.host = value();
    } else if (arg == "--port") {
      o.port = ParseInt(arg, value(), 1, 65535);
    } else if (arg == "--user") {
      o.user = value();
    } else if (arg == "--password") {
      o.password = value();
    } else if (arg == "--main-db") {
      o.main_db = value();
    } else if (arg == "--sys-db") {
      o.sys_db = value();
    } else {
      throw Error("opsi tidak dikenal: " + arg);
    }
  }
  return o;
}

Target ResolveTarget(const Options& opts, const std::string& config_path) {
  Target t;
  // One missing option is enough to need the file; an option given as an empty text still counts
  // as given.
  const bool complete = opts.host && opts.port && opts.user && opts.password && opts.main_db &&
                        opts.sys_db;
  Config cfg;
  if (!complete) {
    if (!std::filesystem::exists(config_path)) {
      throw Error("file config " + config_path +
                  " tidak ada: berikan --host, --port, --user, --password, --main-db, --sys-db");
    }
    cfg = LoadConfig(config_path);
  }
  t.server.host = opts.host.value_or(cfg.database_main.host);
  t.server.port = opts.port.value_or(cfg.database_main.port);
  t.server.user = opts.user.value_or(cfg.database_main.user);
  t.server.password = opts.password.value_or(cfg.database_main.password);
  t.main_db = opts.main_db.value_or(cfg.database_main.name);
  t.sys_db = opts.sys_db.value_or(cfg.database_sys.name);
  // The main name must be settled first, since the other two derive from it: main "demo" without a
  // system name gives "demo_sys" and "demo_re".
  if (t.main_db.empty()) t.main_db = "bprzed";
  if (t.sys_db.empty()) t.sys_db = t.main_db + "_sys";
  t.snapshot_db = t.main_db + "_re";
  // Checked after the defaults, so names from the file pass the same test as those from the
  // command line.
  for (const auto* name : {&t.main_db, &t.sys_db}) {
    if (!IsValidDatabaseName(*name)) throw Error("nama database tidak valid: " + *name);
  }
  if (t.server.host.empty()) throw Error("host database kosong");
  return t;
}

}  // namespace rovalt::demobank
