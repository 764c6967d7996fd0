#pragma once
// Static files the way a standard file server answers them: content type from the extension
// (else from the first bytes), Last-Modified and If-Modified-Since for disk files, ranges (the
// server layer cuts them from a file reply, on disk or in memory), and the redirects of
// ".../index.html" to "./" and of a file asked with a trailing "/" to "../<name>". Used by the
// page-file handler and by the read-only file servers of the upload folders.
//
// Only regular files are served: a folder answers 404 (no listings), and a path never leaves
// its folder: ".." is resolved as a URL path first, and the file found must lie inside the
// folder once every symlink is resolved.
//
// All functions are thread-safe; they keep no state.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "http/router.h"
#include "pkg/embedded/embedded_fs.h"

namespace rovalt::http {

// Content type for the extension of `name` (letter case ignored), "" when it is unknown. One
// table for every file answer of the process.
std::string ContentTypeByExtension(std::string_view name);

// `path` cleaned as a URL path: "." and ".." elements resolved (never above the root), repeated
// slashes folded, a trailing slash dropped. Always starts with "/".
std::string CleanUrlPath(std::string_view path);

// Absolute form of a folder with its symlinks resolved as far as it exists; the root to give
// the functions below.
std::filesystem::path CanonicalFolder(const std::filesystem::path& folder);

// The regular file that the relative path `rel` names inside `root` (a CanonicalFolder), by its
// resolved path; nullopt when it is missing, not a regular file, or lies outside `root`.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                   std::string_view rel);

// The file at exactly this relative path of a tree sorted by path, or nullptr.
const embedded::File* FindFile(std::span<const embedded::File> tree, std::string_view rel);

// Serves the file that the URL path `url_path` names inside `root` (a CanonicalFolder); 404
// "404 page not found" when there is none. A Content-Type already set on `res` is kept.
void ServeFromFolder(const Request& req, Response& res, const std::filesystem::path& root,
                     std::string_view url_path);

// The same over an in-memory tree (the page's embedded files); no Last-Modified, but ranges
// as for a disk file.
void ServeFromTree(const Request& req, Response& res, std::span<const embedded::File> tree,
                   std::string_view url_path);

// Answers with this one disk file whatever the request path, except that a request path ending
// in "/index.html" is redirected to "./". 404 when the file has gone.
void ServeFile(const Request& req, Response& res, const std::filesystem::path& file);

// A read-only file server for an upload folder: removes `url_prefix` from req.path and serves
// the rest from `folder` (resolved once, here). Any method is answered.
Handler ServeUploadFolder(std::string url_prefix, std::string folder);

// Mounts ServeUploadFolder(url_prefix, folder) on `router` at `url_prefix`.
void MountUploadFolder(Router& router, const std::string& url_prefix, const std::string& folder);

}  // namespace rovalt::http
