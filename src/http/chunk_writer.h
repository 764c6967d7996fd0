#pragma once
// Buffers a streamed reply's output into writes of about 64 KiB, so that a reply of many small
// pieces (rows, list items) costs few writes to the client. One writer belongs to one stream.

#include <string>
#include <string_view>

#include "http/http_types.h"

namespace rovalt::http {

struct ChunkWriter {
  StreamSink& sink;
  std::string buf;
  bool ok = true;  // false once the client is gone: later pieces are dropped
  void Add(std::string_view s) {
    buf.append(s);
    if (buf.size() > (64u << 10)) Flush();
  }
  void Flush() {
    if (ok && !buf.empty()) ok = sink.Write(buf);
    buf.clear();
  }
};

}  // namespace rovalt::http
