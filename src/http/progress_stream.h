#pragma once
// The event stream of a progress store, for the pages that watch a job instead of polling it.

#include <string>

#include "http/http_types.h"
#include "pkg/progress/progress.h"

namespace rovalt::http {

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
