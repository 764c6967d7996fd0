#pragma once
// The replies of a progress store: the read that may wait for the job's end, and the event stream
// for the pages that watch a job instead of polling it.

#include <chrono>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "pkg/progress/progress.h"

namespace rovalt::http {

// The longest a progress read waits for its job's end; a longer ?wait= is cut to it, so a read
// never holds its worker (or a shutdown) longer than this.
inline constexpr std::chrono::milliseconds kMaxProgressWait{2000};

// Answers a progress read with the key's state (ProgressState::ToJson, 200). With ?wait=<ms>
// (digits only, cut to kMaxProgressWait) the reply comes as soon as the state is final, or with
// the state as it stands once the wait has passed: most jobs end within milliseconds of their
// start, and a page that asks right after the start learns of the end at once instead of after
// its first poll interval. Any other ?wait= is refused with 400 and { message, success: false }.
void WriteProgress(const Request& req, Response& res, progress::Store& store,
                   std::string_view key);

// Replies with the key's state as server-sent events (Content-Type text/event-stream,
// Cache-Control no-cache; the origin headers are the CORS layer's): "data: <state JSON>\n\n"
// every 500 ms, the first one 500 ms after the stream starts, ending right after the first
// event whose status is final ("done", "error", "stopped"). A key that never ran streams "idle"
// events until the client goes away or the server stops, either of which shows as a failed
// write: the stream runs after the handler has returned, so the request itself is not
// consulted. Every Response of ours can stream, so there is no "cannot stream" answer.
// REQUIRES: `store` outlives the stream (the stores live for the whole process). No lock is
// held between events.
void StreamSSE(Response& res, progress::Store& store, std::string key);

}  // namespace rovalt::http
