#pragma once
// The window's asset server: answers the page's requests to rovalt://app/… without the network,
// so the window keeps working when the REST port is taken.

#include <functional>
#include <span>

#include "http/http_types.h"
#include "pkg/embedded/embedded_fs.h"
#include "platform/platform.h"

namespace rovalt::app {

using SchemeHandler = std::function<void(const platform::SchemeRequest&, platform::SchemeReply&)>;

// A GET or HEAD for a file of `files` ("/" meaning index.html) is answered from it; every other
// request becomes an in-process http::Request (path percent-decoded, query parsed, Host "app",
// the window's own host) for `root`, whose Response is handed back as it is: body, file or
// stream. `root` and `files` outlive the handler, which is thread-safe when `root` is.
SchemeHandler MakeAssetServer(http::Handler root, std::span<const embedded::File> files);

// An in-process request as the window's own requests reach `root`: `raw_path` in its escaped
// form (decoded into path), the query parsed, Host "app", the loopback address, no body.
http::Request WindowRequest(std::string method, std::string_view raw_path, std::string_view query);

}  // namespace rovalt::app
