#pragma once
// What the SCV benchmark drivers share: the patcher's SCV templates laid into a bank, the
// server's memory figures read from /proc, and the server signed in with report 202512_0.

#include <cstring>
#include <fstream>
#include <string>

#include "report_server.h"

namespace rovalt::bench {

inline constexpr const char* kPrefix = "202512_0";

inline void PatchScvTemplates(const std::string& main) { PatchTemplates(main, "SCV_"); }

// A KiB figure ("VmHWM:", "VmRSS:") of process `pid`; -1 when absent.
inline long ProcKiB(const std::string& pid, const char* key) {
  std::ifstream in("/proc/" + pid + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// Sets the peak of `pid` back to its present size, so the next peak is one run's.
inline void ResetPeak(const std::string& pid) {
  std::ofstream("/proc/" + pid + "/clear_refs") << "5";
}

// Signed in, with the report 202512_0.
class Server : public ReportServer {
 public:
  Server(int port, const std::string& digest)
      : ReportServer("scv", port, digest, R"({"tahun":"2025","bulan":"12"})", "202512", kPrefix) {}
};

}  // namespace rovalt::bench
