#pragma once
// The outermost handler: it decides for every request whether it is an API call (handed to the
// router), a file of the page, or a route of the single-page application, which is answered
// with the page's index.html so that reloading a page route never fails.
//
// The page comes from the first folder under the working directory that holds an index.html
// (a fresh build can be tried without rebuilding the executable), else from the copy inside
// the executable. The choice is made once, when the handler is built.

#include <span>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "pkg/embedded/embedded_fs.h"

namespace rovalt::http {

// Paths beginning with "/api" and the path "/config" go to `router`. `extra_folders` are tried
// before "dist", "../frontend-kuvo/dist", "web/dist" and "public". Without any page at all the
// router itself is returned. The handler is thread-safe.
Handler RegisterSpaRoutes(Handler router, const std::vector<std::string>& extra_folders);

// The same with the embedded copy given (the executable's own above). `tree` is sorted by path,
// outlives the handler, and counts as absent when empty.
Handler RegisterSpaRoutes(Handler router, const std::vector<std::string>& extra_folders,
                          std::span<const embedded::File> tree);

}  // namespace rovalt::http
