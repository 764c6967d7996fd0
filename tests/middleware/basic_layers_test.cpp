// Request id, real client address, recovery, time-out, no-cache and path repair.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "http/middleware/chain.h"
#include "middleware_test_support.h"

namespace rovalt::http {
namespace {

using testing::MakeRequest;

// Runs `layer` around a handler that keeps a copy of the request it received.
Request Seen(const Middleware& layer, Request req) {
  // Stays a default Request if the layer does not call its handler, so such a layer shows up as
  // empty fields.
  Request seen;
  Response res;
  // The layer turns the handler into a new one, which is called at once; the captured reference
  // therefore stays valid.
  layer([&seen](Request& r, Response&) { seen = r; })(req, res);
  return seen;
}

TEST(RequestId, KeepsTheClientsIdOrMakesUniqueOnes) {
  EXPECT_EQ(Seen(middleware::RequestId, MakeRequest("GET", "/", {{"X-Request-Id", "abc-1"}}))
                .request_id,
            "abc-1");
  // Two requests without an id must get different ones, so a constant would fail.
  const std::string a = Seen(middleware::RequestId, MakeRequest("GET", "/")).request_id;
  const std::string b = Seen(middleware::RequestId, MakeRequest("GET", "/")).request_id;
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);

  Request req = MakeRequest("GET", "/");
  Response res;
  middleware::RequestId([](Request&, Response&) {})(req, res);
  // The id travels in the request alone and is not added to the reply's headers.
  EXPECT_TRUE(res.headers().All().empty());
}

struct IpCase {
  testing::HeaderList headers;
  std::string remote;
};

class RealIpCases : public ::testing::TestWithParam<IpCase> {};

TEST_P(RealIpCases, ForwardedAddressReplacesTheConnectionsOnlyWhenItIsOne) {
  EXPECT_EQ(Seen(middleware::RealIp, MakeRequest("GET", "/", GetParam().headers)).remote_addr,
            GetParam().remote);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealIpCases,
    ::testing::Values(IpCase{{{"X-Real-IP", "10.1.2.3"}}, "10.1.2.3"},
                      IpCase{{{"X-Forwarded-For", "10.1.2.3, 10.9.9.9"}}, "10.1.2.3"},
                      IpCase{{{"X-Forwarded-For", "garbage"}}, "192.0.2.7"},
                      IpCase{{{"X-Real-IP", "10.1.2.3:8080"}}, "192.0.2.7"},
                      IpCase{{{"X-Real-IP", "fe80::1"}}, "fe80::1"},
                      IpCase{{{"True-Client-IP", "::1"}, {"X-Real-IP", "10.1.2.3"}}, "::1"},
                      // The first non-empty header decides, even when it is no address.
                      IpCase{{{"True-Client-IP", "nope"}, {"X-Real-IP", "10.1.2.3"}}, "192.0.2.7"},
                      IpCase{{}, "192.0.2.7"}));

// raw_path is the form with percent escapes and may be empty. Both forms must be repaired alike,
// or they would name different paths.
struct RepairCase {
  std::string path;
  std::string raw_path;
  std::string repaired;
  std::string repaired_raw;
};

class PathRepairCases : public ::testing::TestWithParam<RepairCase> {};

TEST_P(PathRepairCases, DropsOneApiPrefix) {
  const RepairCase& c = GetParam();
  Request req = MakeRequest("GET", c.path);
  req.raw_path = c.raw_path;
  Request seen = Seen(middleware::PathRepair, req);
  EXPECT_EQ(seen.path, c.repaired);
  EXPECT_EQ(seen.raw_path, c.repaired_raw);
}

// One prefix goes at a time, so "/api/api/api/x" keeps two. The second "api" must be a whole
// segment with something after it: "/api/apix" and "/api/api" stay as they are, and an empty raw
// path stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathRepairCases,
    ::testing::Values(RepairCase{"/api/api/health", "/api/api/health", "/api/health", "/api/health"},
                      RepairCase{"/api/api/api/x", "/api/api/api/x", "/api/api/x", "/api/api/x"},
                      RepairCase{"/api/apix", "/api/apix", "/api/apix", "/api/apix"},
                      RepairCase{"/api/api", "/api/api", "/api/api", "/api/api"},
                      RepairCase{"/api/api/a b", "/api/api/a%20b", "/api/a b", "/api/a%20b"},
                      RepairCase{"/api/api/x", "", "/api/x", ""}));

TEST(NoCacheMiddleware, SetsHeadersBeforeTheHandlerWhichMayReplaceThem) {
  Request req = MakeRequest("GET", "/api/events");
  Response res;
  // A value set beforehand shows that the middleware overwrites it and does not merely fill a gap.
  res.SetHeader("Cache-Control", "max-age=60");
  std::string seen;
  middleware::NoCacheMiddleware([&seen](Request&, Response& r) {
    seen = r.headers().Get("Cache-Control");
    r.SetHeader("Cache-Control", "no-cache");
  })(req, res);
  EXPECT_EQ(seen, "no-cache, no-store, must-revalidate");
  // GetAll shows that the handler's value replaced the earlier one; an appended second header
  // would fail here.
  EXPECT_EQ(res.headers().GetAll("Cache-Control"), std::vector<std::string>{"no-cache"});
  EXPECT_EQ(res.headers().Get("Pragma"), "no-cache");
  EXPECT_EQ(res.headers().Get("Expires"), "0");
}

// raise throws the case's exception, and printed is the text expected after "panic: ".
struct PanicCase {
  std::string name;
  std::function<void()> raise;
  std::string printed;
};

class RecoveryCases : public ::testing::TestWithParam<PanicCase> {};

TEST_P(RecoveryCases, TurnsAnyExceptionInto500WithoutContentKeepingHeaders) {
  Request req = MakeRequest("GET", "/api/x");
  Response res;
  ::testing::internal::CaptureStderr();
  // The handler leaves a header, a stream and part of a body before it throws, so there is
  // something to discard. Just the header may survive.
  middleware::Recovery([&](Request&, Response& r) {
    r.SetHeader("X-Set", "1");
    r.Stream(200, "text/event-stream", [](StreamSink&) {});
    r.Write("partial");
    GetParam().raise();
  })(req, res);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(res.status(), 500);
  EXPECT_EQ(res.body(), "");
  EXPECT_EQ(res.stream(), nullptr);
  EXPECT_EQ(res.headers().Get("X-Set"), "1");
  EXPECT_NE(err.find("panic: " + GetParam().printed), std::string::npos) << err;
}

// The thrown 42 does not derive from std::exception, so it has no what() and a fixed text is
// printed instead. The last argument names the cases, and GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryCases,
    ::testing::Values(
        PanicCase{"StdException", [] { throw std::runtime_error("boom"); }, "boom"},
        PanicCase{"Other", [] { throw 42; }, "pengecualian tidak dikenal"}),
    [](const auto& info) { return info.param.name; });

TEST(Recovery, LeavesAnUpgradedConnectionsReplyAlone) {
  Request req = MakeRequest("GET", "/api/ws", {{"Connection", "Upgrade"}});
  Response res;
  ::testing::internal::CaptureStderr();
  middleware::Recovery([](Request&, Response& r) {
    // Once the connection has switched protocols, a 500 would no longer reach the client as an
    // HTTP reply, so the 101 must stand.
    r.WriteHeader(101);
    throw std::runtime_error("gone");
  })(req, res);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(res.status(), 101);
}

TEST(Recovery, RethrowsAbortHandler) {
  Request req = MakeRequest("GET", "/api/x");
  Response res;
  // AbortHandler has to pass through unchanged; turning it into a 500 would hide the abort from
  // the caller.
  EXPECT_THROW(middleware::Recovery([](Request&, Response&) { throw AbortHandler{}; })(req, res),
               AbortHandler);
}

TEST(Timeout, SetsTheDeadlineFromTheOption) {
  const auto before = std::chrono::steady_clock::now();
  Request seen = Seen(middleware::Timeout(std::chrono::minutes(30)), MakeRequest("GET", "/"));
  // The deadline is taken between the two clock readings, so it must lie between both readings
  // plus 30 minutes. This needs no tolerance for a slow machine.
  EXPECT_GE(seen.deadline, before + std::chrono::minutes(30));
  EXPECT_LE(seen.deadline, std::chrono::steady_clock::now() + std::chrono::minutes(30));
}

// status and body are what must remain after the handler has overrun its deadline.
struct SlowCase {
  std::string name;
  Handler handler;
  int status;
  std::string body;
};

class TimeoutCases : public ::testing::TestWithParam<SlowCase> {};

TEST_P(TimeoutCases, OnlyAnUnwrittenReplyBecomes504) {
  Request req = MakeRequest("GET", "/api/x");
  Response res;
  // The 5 ms sleep outlasts the 1 ms limit before the handler writes anything. The handler is not
  // interrupted: it runs to its end, and what it wrote late still counts.
  middleware::Timeout(std::chrono::milliseconds(1))([&](Request& q, Response& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    GetParam().handler(q, r);
  })(req, res);
  EXPECT_EQ(res.status(), GetParam().status);
  EXPECT_EQ(res.body(), GetParam().body);
}

// A bare status and a stream count as written although the body is empty, so an empty body alone
// must not lead to 504.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeoutCases,
    ::testing::Values(
        SlowCase{"NothingWritten", [](Request&, Response&) {}, 504, ""},
        SlowCase{"StatusWritten", [](Request&, Response& r) { r.WriteHeader(201); }, 201, ""},
        SlowCase{"BodyWritten", [](Request&, Response& r) { r.Write("ok"); }, 200, "ok"},
        SlowCase{"StreamGiven",
                 [](Request&, Response& r) {
                   r.Stream(200, "text/event-stream", [](StreamSink&) {});
                 },
                 200, ""}),
    [](const auto& info) { return info.param.name; });

TEST(Timeout, ReplyWithinTheDeadlineIsUntouched) {
  Request req = MakeRequest("GET", "/api/x");
  Response res;
  middleware::Timeout(std::chrono::minutes(1))([](Request&, Response&) {})(req, res);
  // 200 is also the status of a reply nobody has written, so written() is checked to show that the
  // layer added nothing.
  EXPECT_EQ(res.status(), 200);
  EXPECT_FALSE(res.written());
}

}  // namespace
}  // namespace rovalt::http
