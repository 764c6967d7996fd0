#include "http/progress_stream.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace rovalt::http {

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
