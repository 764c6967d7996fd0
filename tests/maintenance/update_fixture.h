/*
 * Runs an HTTPS server on a loopback port inside the test process, with certificates made on the
 * spot. TestPki must be built first, since the server loads its certificate and key from the PEM
 * files, and a client has to trust ca_pem() to connect. The port is known once the service is
 * constructed, so a test then forms the file URL, puts it with a checksum into ManifestJson and
 * hands the result to SetManifest. Test thread and request handlers share the manifest, files and
 * hold flag under one mutex.
 */
#pragma once
// A fake update service for the updater's tests: a CA and a "localhost" certificate made with
// OpenSSL at test time, and a TLS server (cpp-httplib) that serves a manifest and release files.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "pkg/response/json.h"

namespace rovalt::testing {

// Each byte gives two lowercase digits, high half first: 0xAF becomes "af". The 32 bytes of
// SHA-256 make 64 characters.
inline std::string Sha256Hex(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(hex[d[i] >> 4]);
    out.push_back(hex[d[i] & 15]);
  }
  return out;
}

// Binary mode keeps the bytes exact for hashing and comparing. A file that cannot be opened reads
// as an empty string.
inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One certificate authority and, signed by it, a server certificate for "localhost" only.
// Written as PEM files into `dir`: ca.pem, server.pem, server.key.
class TestPki {
 public:
  explicit TestPki(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    // The authority signs itself: its own key is the signer and there is no issuer. The leaf below
    // is signed with the same key.
    X509* ca = MakeCert(ca_key, ca_key, nullptr, "ROVALT Test CA", true);
    EVP_PKEY* leaf_key = EVP_EC_gen("P-256");
    X509* leaf = MakeCert(leaf_key, ca_key, ca, "localhost", false);
    WriteCert(ca, ca_pem());
    WriteCert(leaf, cert_pem());
    FILE* f = std::fopen(key_pem().c_str(), "w");
    // The null cipher writes the key without a passphrase, so the server can load it unattended.
    PEM_write_PrivateKey(f, leaf_key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(leaf_key);
    EVP_PKEY_free(ca_key);
  }

  std::string ca_pem() const { return (dir_ / "ca.pem").string(); }
  std::string cert_pem() const { return (dir_ / "server.pem").string(); }
  std::string key_pem() const { return (dir_ / "server.key").string(); }

 private:
  static X509* MakeCert(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, const char* cn, bool ca) {
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows the extensions
    // below.
    X509_set_version(x, 2);
    static long serial = 1;
    // The counter keeps the serials of two certificates made in the same second apart.
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++ + std::time(nullptr));
    // Valid from an hour ago, which tolerates small clock differences, until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    // The leaf's issuer must equal the authority's subject, or the chain cannot be built; a
    // self-signed certificate names itself.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // X509_add_ext stores a copy, so the extension made here still has to be freed.
      X509_add_ext(x, ext, -1);
      X509_EXTENSION_free(ext);
    };
    if (ca) {
      add(NID_basic_constraints, "critical,CA:TRUE");
      add(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
      add(NID_basic_constraints, "CA:FALSE");
      add(NID_subject_alt_name, "DNS:localhost");
      add(NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all fields and extensions set before it.
    X509_sign(x, signer, EVP_sha256());
    return x;
  }
  static void WriteCert(X509* x, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
  }

  std::filesystem::path dir_;
};

// The update service: GET /version.json answers the manifest, GET /files/<name> a release file.
class FakeUpdateService {
 public:
  explicit FakeUpdateService(const TestPki& pki)
      : server_(pki.cert_pem().c_str(), pki.key_pem().c_str()) {
    server_.Get("/version.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      res.set_content(manifest_, "application/json");
    });
    server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      // A unique_lock, since the wait has to give up mu_ while it blocks; otherwise Release could
      // not take the mutex to clear held_.
      std::unique_lock lock(mu_);
      // A held service keeps the download open until Release (a download that is running).
      held_cv_.wait(lock, [this] { return !held_; });
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      if (chunked_.count(it->first) == 0) {
        res.set_content(it->second, "application/octet-stream");
        return;
      }
      // Sent without an announced length.
      std::string bytes = it->second;
      // The provider runs after this handler has returned and dropped the lock, so it holds its
      // own copy of the bytes. It sends at most 4096 per call: 10000 bytes go out as 4096, 4096
      // and 1808, and the next call ends the body.
      res.set_chunked_content_provider(
          "application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
            if (offset < bytes.size()) {
              sink.write(bytes.data() + offset, std::min<size_t>(4096, bytes.size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
    });
    // Binding before the thread starts lets the system pick a free port and makes it known to the
    // URL helpers at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to 5 seconds (500 times 10 ms) for the server to be running before a test sends
    // requests or stops it.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FakeUpdateService() { Stop(); }

  void Stop() {
    // Held downloads must be let go first, or the join below would wait for a handler that never
    // ends. The joinable test lets the destructor call Stop again after a test already has.
    Release();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  void SetManifest(std::string body) {
    std::lock_guard lock(mu_);
    manifest_ = std::move(body);
  }
  void SetFile(const std::string& name, std::string bytes, bool chunked = false) {
    std::lock_guard lock(mu_);
    files_[name] = std::move(bytes);
    if (chunked) chunked_.insert(name);
  }

  // Release files only after Release().
  void Hold() {
    // Holds back /files/ requests only; the manifest is still answered.
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void Release() {
    {
      // The inner scope drops the mutex before the notify, so woken handlers can take it at once.
      std::lock_guard lock(mu_);
      held_ = false;
    }
    held_cv_.notify_all();
  }

  int port() const { return port_; }
  // https://localhost:<port>
  std::string Base() const { return "https://localhost:" + std::to_string(port_); }
  // Another `host` changes just the name in the URL, not the address the server listens on.
  std::string FileUrl(const std::string& name, const std::string& host = "localhost") const {
    return "https://" + host + ":" + std::to_string(port_) + "/files/" + name;
  }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable held_cv_;
  bool held_ = false;
  std::string manifest_;
  std::map<std::string, std::string> files_;
  std::set<std::string> chunked_;
};

// A release manifest with one entry under `key`.
inline std::string ManifestJson(const std::string& version, const std::string& key,
                                const std::string& binary_url, const std::string& checksum,
                                bool mandatory = false) {
  // The checksum goes in as given, so a test can pass one that does not match the file.
  json::OrderedJson m;
  m["version"] = version;
  m["build_number"] = 131;
  m["release_date"] = "2026-12-01";
  m["min_supported_version"] = "1.0.0";
  m["mandatory"] = mandatory;
  m["title"] = "ROVALT " + version;
  m["changelog"] = {"Perbaikan kalkulasi", "Laporan baru"};
  // Pairs that begin with a string become a JSON object, whereas the plain strings of the
  // changelog become an array.
  m["platforms"][key] = {{"url", ""}, {"binary_url", binary_url}, {"checksum", checksum},
                         {"installer_url", ""}};
  return m.dump();
}

}  // namespace rovalt::testing
