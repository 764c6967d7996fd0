#include "http/progress_stream.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

namespace rovalt::http {
namespace {

void Send(Response& res, int status, const json::OrderedJson& body) {
  res.Send(status, "application/json", json::EncodeDocument(body));
}

// The wait a read asks for: nullopt for text that is not a count of milliseconds.
std::optional<std::chrono::milliseconds> AskedWait(const Request& req) {
  if (!req.HasQuery("wait")) return std::chrono::milliseconds(0);
  const std::string text = req.Query("wait");
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return std::min(std::chrono::milliseconds(std::stol(text)), kMaxProgressWait);
}

}  // namespace

void WriteProgress(const Request& req, Response& res, progress::Store& store,
                   std::string_view key) {
  const auto wait = AskedWait(req);
  if (!wait) {
    json::OrderedJson refusal;
    refusal["message"] = "Parameter wait harus berupa jumlah milidetik (angka 0-" +
                         std::to_string(kMaxProgressWait.count()) + ")";
    refusal["success"] = false;
    return Send(res, 400, refusal);
  }
  Send(res, 200, store.WaitFinal(key, *wait).ToJson());
}

void StreamSSE(Response& res, progress::Store& store, std::string key) {
  res.Stream(200, "text/event-stream", [&store, key = std::move(key)](StreamSink& sink) {
    constexpr auto kTick = std::chrono::milliseconds(500);
    auto next = std::chrono::steady_clock::now() + kTick;
    for (;;) {
      std::this_thread::sleep_until(next);
      // A slow client must not earn a burst of catch-up events.
      next = std::max(next + kTick, std::chrono::steady_clock::now());
      const progress::ProgressState state = store.Get(key);
      if (!sink.Write("data: " + json::Encode(state.ToJson()) + "\n\n")) return;
      if (progress::IsFinal(state.status)) return;
    }
  });
  res.SetHeader("Cache-Control", "no-cache");
  // No Connection field: the server writes it for every reply (keep-alive for a client that
  // keeps its connection), and a second one would contradict it. No Access-Control-Allow-Origin
  // of its own either: the CORS layer names the page's origin, and a "*" would let any site read
  // the progress.
}

}  // namespace rovalt::http
