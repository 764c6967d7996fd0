#pragma once
// Requests, a capture of the process log, and small handlers for the middleware suites.

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/http_types.h"
#include "pkg/logger/logger.h"

namespace rovalt::http::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

inline Request MakeRequest(std::string method, std::string path, const HeaderList& headers = {},
                           std::string body = "") {
  Request req;
  req.method = std::move(method);
  const size_t q = path.find('?');
  if (q != std::string::npos) {
    req.query = path.substr(q + 1);
    path.resize(q);
  }
  req.path = path;
  req.raw_path = path;
  req.remote_addr = "192.0.2.7";
  for (const auto& [name, value] : headers) req.headers.Add(name, value);
  req.body = std::move(body);
  return req;
}

// Every line written through the process log while it lives, message text only.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    sink_->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
    logger::Get()->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = logger::Get()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

// A handler that answers with a fixed status and JSON body and counts its calls.
struct FixedReply {
  int status = 200;
  std::string body = "{}";
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  Handler AsHandler() const {
    return [*this](Request&, Response& res) {
      ++*calls;
      res.Send(status, "application/json", body);
    };
  }
};

}  // namespace rovalt::http::testing
