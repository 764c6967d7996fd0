#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include <spdlog/fmt/fmt.h>

#include "http/middleware/chain.h"
#include "pkg/utils/strings.h"
#include "http/middleware/layer_util.h"
#include "pkg/logger/logger.h"

namespace rovalt::http::middleware {
namespace {

constexpr size_t kLineLimit = 1000;
constexpr size_t kSummaryLimit = 10000;
// A request body longer than this is not parsed to mask its passwords (a Base64 upload would be
// built into a document many times its size); a note stands for it.
constexpr size_t kMaskLimit = size_t{1} << 20;
constexpr const char* kMask = "********";
// Deeper documents are treated as plain text, so walking and printing them cannot exhaust the
// stack of the request's thread.
constexpr int kMaxJsonDepth = 256;

using Clock = std::chrono::steady_clock;

std::string CutForLine(std::string_view s) {
  if (s.size() <= kLineLimit) return std::string(s);
  return std::string(s.substr(0, kLineLimit)) + "... (truncated)";
}

std::optional<json::Json> ParseJson(std::string_view text) {
  bool too_deep = false;
  json::Json v = json::Json::parse(
      text.begin(), text.end(),
      [&too_deep](int depth, json::Json::parse_event_t, json::Json&) {
        if (depth > kMaxJsonDepth) too_deep = true;
        return !too_deep;
      },
      false);
  if (too_deep || v.is_discarded()) return std::nullopt;
  return v;
}

// Masks in place; true when some member was masked.
bool MaskMembers(json::Json& v) {
  bool masked = false;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (Lower(it.key()).find("password") != std::string::npos) {
        it.value() = kMask;
        masked = true;
      } else {
        masked = MaskMembers(it.value()) || masked;
      }
    }
  } else if (v.is_array()) {
    for (json::Json& e : v) masked = MaskMembers(e) || masked;
  }
  return masked;
}

bool IsTextType(const std::string& content_type) {
  const std::string ct = Lower(content_type);
  return ct.starts_with("text/") || ct.find("json") != std::string::npos ||
         ct.find("xml") != std::string::npos || ct.find("javascript") != std::string::npos;
}

// What stands in for a body that is never shown as text; nullopt when it may be shown.
std::optional<std::string> BinaryNote(const std::string& content_type, size_t size) {
  if (size == 0 || IsTextType(content_type)) return std::nullopt;
  return fmt::format("(binary {} bytes)", size);
}

constexpr const char* kCustomerNote = "(data nasabah, tidak dicatat)";

bool UnderMount(const std::string& path, std::string_view mount) {
  return path.starts_with(mount) && (path.size() == mount.size() || path[mount.size()] == '/');
}

// Customer lists carry NIKs and names in their queries as well as their bodies.
bool HoldsCustomerQuery(const Request& req) {
  return UnderMount(req.path, "/api/crs") || UnderMount(req.path, "/api/sipesat");
}

// Event reports and their narrative drafts name people, NIKs and addresses in their bodies.
bool HoldsCustomerBody(const Request& req) {
  static constexpr std::string_view kMounts[] = {
      "/api/crs",        "/api/sipesat",    "/api/v1/insidental",        "/api/v1/saft",
      "/api/v1/pkap",    "/api/v1/lsf",     "/api/v1/smart-narrative",   "/api/smart-narrative"};
  for (std::string_view m : kMounts)
    if (UnderMount(req.path, m)) return true;
  return false;
}

// The customer mounts' replies name what their bodies do: a refusal lists the accounts and
// customers it found wanting ("… 4 rekening (00103000017, …)").
std::optional<std::string> ReplyNote(const Request& req, const Response& res) {
  if (res.stream()) return "(stream)";
  if (res.file()) return fmt::format("(file {} bytes)", res.file()->size);
  if (!res.body().empty() && HoldsCustomerBody(req)) return kCustomerNote;
  return BinaryNote(res.headers().Get("Content-Type"), res.body().size());
}

std::string RequestUri(const Request& req) {
  if (req.query.empty()) return LoggedPath(req);
  return LoggedPath(req) + "?" + (HoldsCustomerQuery(req) ? std::string(kCustomerNote) : req.query);
}

bool IsSilent(const Request& req) {
  return req.Header("X-Silent") == "true" ||
         req.path.find("/api/presence") != std::string::npos ||
         req.path.find("/api/progress") != std::string::npos;
}

void PrintConsoleBlock(const Request& req, const Response& res, int64_t ms,
                       const std::optional<std::string>& payload_note,
                       const std::string& masked_body) {
  json::Json request = {{"Path", req.path}, {"Method", req.method}, {"RemoteAddr", req.remote_addr}};
  if (!req.query.empty()) request["Query"] = HoldsCustomerQuery(req) ? kCustomerNote : req.query;
  if (!req.body.empty()) {
    request["Body"] = payload_note ? json::Json(*payload_note) : ParseBodySafely(masked_body);
  }
  json::Json response = {{"Status", res.status()}, {"Duration(ms)", ms}};
  if (std::optional<std::string> note = ReplyNote(req, res)) {
    response["Response"] = *note;
  } else if (!res.body().empty()) {
    response["Response"] = ParseBodySafely(res.body());
  }
  // Five separate writes: blocks of concurrent failures may interleave, log lines never do.
  std::fputs("\n", stdout);
  fmt::print("\033[31m================= API ERROR [{} ms] =================\033[0m\n", ms);
  fmt::print("\033[90m{}\033[0m\n", json::Encode(request, 2));
  fmt::print("\033[31m{}\033[0m\n", json::Encode(response, 2));
  fmt::print("\033[33m{}\033[0m\n", std::string(50, '='));
  std::fflush(stdout);
}

void LogFailure(const Request& req, const Response& res, int64_t ms) {
  std::optional<std::string> payload_note = BinaryNote(req.Header("Content-Type"), req.body.size());
  if (!req.body.empty() && HoldsCustomerBody(req)) payload_note = kCustomerNote;
  if (!payload_note && req.body.size() > kMaskLimit)
    payload_note = fmt::format("(body {} bytes)", req.body.size());
  const std::string masked = payload_note ? std::string() : MaskPasswords(req.body);
  const std::string payload = payload_note ? *payload_note : CutForLine(utils::TrimSpace(masked));
  const std::optional<std::string> reply_note = ReplyNote(req, res);
  const std::string reply = reply_note ? *reply_note : CutForLine(utils::TrimSpace(res.body()));
  ROVALT_LOG("❌ [HTTP ERROR {}] {} {} ({}ms) | Payload: {} | Response: {}", res.status(),
             req.method, RequestUri(req), ms, payload, reply);
  if (!IsSilent(req)) PrintConsoleBlock(req, res, ms, payload_note, masked);
}

void AnswerPanic(const Request& req, Response& res, int64_t ms, const std::string& what) {
  // No stack: by the time a C++ exception is caught here its stack is unwound.
  ROVALT_LOG("🔥 [HTTP PANIC RECOVERED] {} {} ({}ms) | Error: {}\nStack:\n", req.method,
             RequestUri(req), ms, what);
  res.ClearBody();
  res.Send(500, "text/plain; charset=utf-8",
           json::EncodeDocument(json::OrderedJson{
               {"responseCode", "99"}, {"responseMessage", "Internal Server Error: " + what}}));
  res.SetHeader("X-Content-Type-Options", "nosniff");
}

int64_t MillisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

std::string MaskPasswords(const std::string& body) {
  std::optional<json::Json> v = ParseJson(body);
  if (!v || !MaskMembers(*v)) return body;
  return json::Encode(*v);
}

json::Json ParseBodySafely(std::string_view text) {
  text = utils::TrimSpace(text);
  if (text.size() > kSummaryLimit) {
    return fmt::format("(Body truncated – total {} chars)", text.size());
  }
  if (std::optional<json::Json> v = ParseJson(text)) return *v;
  return std::string(text);
}

Handler RequestResponseLogger(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    // Uploads are streamed to their handler and never held in memory here.
    if (Lower(req.Header("Content-Type")).find("multipart") != std::string::npos) {
      next(req, res);
      return;
    }
    const Clock::time_point start = Clock::now();
    try {
      next(req, res);
    } catch (const AbortHandler&) {
      AnswerPanic(req, res, MillisSince(start), "handler dibatalkan");
      return;
    } catch (const std::exception& e) {
      AnswerPanic(req, res, MillisSince(start), e.what());
      return;
    } catch (...) {
      AnswerPanic(req, res, MillisSince(start), std::string(kUnknownPanic));
      return;
    }
    if (res.status() >= 400) LogFailure(req, res, MillisSince(start));
  };
}

}  // namespace rovalt::http::middleware
