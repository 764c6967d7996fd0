// The updater's download benchmark. Two roles, run as separate processes by update_download.sh:
//   serve <cert> <key> <release> <port-file>   a TLS update service: /version.json names the
//                                             release file with its SHA-256, /files/release
//                                             streams it from disk
//   update <base> <ca> <exe>                  UpdaterService::DownloadAndApply against it, on a
//                                             stand-in executable; prints MB/s and memory
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <httplib.h>

#include "bench_env.h"
#include "modules/maintenance/updater_service.h"

namespace {

// Hashes the file in blocks of 1 MiB, so memory stays flat however large the release is, and
// returns the digest as lowercase hex, two characters per byte: 64 for SHA-256.
std::string FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  // The final read usually comes up short and fails the stream while still delivering bytes, hence
  // the gcount() test. A 2.5 MiB file gives two full reads, then a failed one carrying 512 KiB
  // that must still be hashed; the next delivers 0 and ends the loop.
  std::vector<char> buf(1 << 20);
  while (in.read(buf.data(), buf.size()) || in.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), in.gcount());
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_DigestFinal_ex(ctx, d, &n);
  EVP_MD_CTX_free(ctx);
  std::string hex;
  // Two hex digits and the terminating NUL; "%02x" keeps the leading zero, so byte 10 becomes
  // "0a".
  char b[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    hex += b;
  }
  return hex;
}

// Hash and size are taken once, before listening, so the release must not change while it is being
// served.
int Serve(const std::string& cert, const std::string& key, const std::string& release,
          const std::string& port_file) {
  httplib::SSLServer svr(cert.c_str(), key.c_str());
  const std::string sha = FileSha256(release);
  struct stat st {};
  stat(release.c_str(), &st);
  const size_t size = static_cast<size_t>(st.st_size);
  // Binding comes before the manifest is built, because the download address in it needs the port
  // the system picked.
  int port = svr.bind_to_any_port("127.0.0.1");
  const std::string base = "https://localhost:" + std::to_string(port);
  const std::string manifest = R"({"version":"v9.9.9","mandatory":false,"platforms":{")" +
                               rovalt::service::UpdatePlatformKey() + R"(":{"binary_url":")" +
                               base + R"(/files/release","checksum":")" + sha + R"("}}})";
  // The handlers capture locals by reference; these stay alive because listen_after_bind() blocks
  // in this function.
  svr.Get("/version.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifest, "application/json");
  });
  svr.Get("/files/release", [&](const httplib::Request&, httplib::Response& res) {
    // Each request has its own descriptor, which the provider's release callback closes once the
    // transfer ends.
    const int fd = open(release.c_str(), O_RDONLY | O_CLOEXEC);
    res.set_content_provider(
        size, "application/octet-stream",
        [fd](size_t offset, size_t length, httplib::DataSink& sink) {
          // One call sends at most 256 KiB and the library asks again from the new offset: 600 KiB
          // goes out as 256, 256 and 88.
          std::vector<char> buf(std::min<size_t>(length, 256 * 1024));
          const ssize_t n = pread(fd, buf.data(), buf.size(), static_cast<off_t>(offset));
          if (n <= 0) return false;
          return sink.write(buf.data(), static_cast<size_t>(n));
        },
        [fd](bool) { close(fd); });
  });
  // The temporary stream is flushed and closed at the end of this statement, so the port can be
  // read before the blocking call below.
  std::ofstream(port_file) << port << "\n";
  svr.listen_after_bind();
  return 0;
}

int Update(const std::string& base, const std::string& ca, const std::string& exe) {
  rovalt::service::UpdaterOptions o;
  o.base_url = base;
  o.ca_file = ca;
  o.executable = exe;
  rovalt::service::UpdaterService svc(o);
  // The baseline is taken with the service already built, so the reported growth covers the update
  // alone.
  const long rss_before = rovalt::bench::RssKiB();
  const auto start = rovalt::bench::Clock::now();
  const std::string err = svc.DownloadAndApply();
  const double secs = rovalt::bench::Seconds(start);
  // An empty string from DownloadAndApply means success.
  if (!err.empty()) {
    std::cerr << "update failed: " << svc.GetProgress().message << ": " << err << "\n";
    return 1;
  }
  struct stat st {};
  // Measured after the swap, so this is the size of the file now standing at the executable's
  // path.
  stat(exe.c_str(), &st);
  const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  std::printf("%-22s %.0f MiB in %.2f s = %.1f MiB/s, peak RSS %ld MiB (+%ld MiB over the start)\n",
              "updater (download+hash+stage+swap)", mb, secs, mb / secs,
              rovalt::bench::PeakRssKiB() / 1024, (rovalt::bench::PeakRssKiB() - rss_before) / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "serve") return Serve(a[1], a[2], a[3], a[4]);
  if (a.size() == 4 && a[0] == "update") return Update(a[1], a[2], a[3]);
  std::cerr << "usage: bench_update_download serve <cert> <key> <release> <port-file>\n"
               "       bench_update_download update <base> <ca> <exe>\n";
  return 2;
}
