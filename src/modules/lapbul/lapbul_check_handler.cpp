/*
 * Turns the query parameters of four GET routes into calls of the check service and the summary
 * service and writes what they return as JSON. Each call gets a new Context made from the
 * request's deadline. Exceptions derived from std::exception end in the handler: the two check
 * routes log them and answer in the success/error envelope, the two summary routes answer with a
 * status taken from the exception and a text.
 */
#include "modules/lapbul/lapbul_check_handler.h"

#include "http/handler_util.h"
#include "modules/lapbul/lapbul_handler.h"
#include "pkg/logger/logger.h"

namespace rovalt::lapbul {
namespace {

// A missing parameter and an empty one look the same to the services; for the cross-check an empty
// office means the whole bank.
std::string Param(const http::Request& q, const char* key) {
  auto it = q.query_params.find(key);
  return it == q.query_params.end() ? "" : it->second;
}

void Success(http::Response& r, json::OrderedJson data) {
  json::OrderedJson o;
  o["success"] = true;
  o["data"] = std::move(data);
  writeJSON(r, 200, o);
}

void Failure(http::Response& r, const std::string& error) {
  json::OrderedJson o;
  o["success"] = false;
  o["error"] = error;
  writeJSON(r, 200, o);
}

}  // namespace

// The lambdas capture this, so the handler must live as long as the router can dispatch to it.
void LapbulCheckHandler::RegisterRoutes(http::Router& lapbul) {
  lapbul.Get("/validasi-silang", [this](http::Request& q, http::Response& s) { GetValidasiSilang(q, s); });
  lapbul.Get("/komparasi", [this](http::Request& q, http::Response& s) { GetKomparasi(q, s); });
  lapbul.Get("/resume", [this](http::Request& q, http::Response& s) { GetResume(q, s); });
  lapbul.Get("/resume-core", [this](http::Request& q, http::Response& s) { GetResumeCore(q, s); });
}

void LapbulCheckHandler::GetValidasiSilang(http::Request& q, http::Response& r) {
  try {
    auto res = checks_.GetValidasiSilang(Context(q.deadline), Param(q, "prefixTable"),
                                         Param(q, "sandiKantor"));
    // The conversion stays inside the try, so a failure while building the body is answered like a
    // failed check.
    Success(r, ToJson(res));
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Validasi] Gagal validasi silang: {}", e.what());
    Failure(r, e.what());
  }
}

void LapbulCheckHandler::GetKomparasi(http::Request& q, http::Response& r) {
  try {
    // All five arguments are strings and a swapped order would still compile: the two prefixes,
    // then the two periods, current before earlier in both, and the office last.
    auto res = checks_.GetKomparasi(Context(q.deadline), Param(q, "prefix_ini"), Param(q, "prefix_lalu"),
                                    Param(q, "periode_ini"), Param(q, "periode_lalu"),
                                    Param(q, "sandiKantor"));
    Success(r, ToJson(res));
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Komparasi] Gagal komparasi: {}", e.what());
    Failure(r, e.what());
  }
}

void LapbulCheckHandler::GetResume(http::Request& q, http::Response& r) {
  try {
    auto res = resume_.GetResume(Context(q.deadline), Param(q, "prefixTable"), Param(q, "kodeKantor"));
    writeJSON(r, 200, ToJson(res));
  } catch (const std::exception& e) {
    r.Send(http::FailureStatus(e), "text/plain; charset=utf-8",
           std::string("Gagal mengambil data resume: ") + e.what() + "\n");
  }
}

// Takes a period where GetResume takes a report prefix, so the two routes are not interchangeable
// for a client.
void LapbulCheckHandler::GetResumeCore(http::Request& q, http::Response& r) {
  try {
    auto res = resume_.GetResumeCore(Context(q.deadline), Param(q, "periode"), Param(q, "kodeKantor"));
    writeJSON(r, 200, ToJson(res));
  } catch (const std::exception& e) {
    r.Send(http::FailureStatus(e), "text/plain; charset=utf-8",
           std::string("Gagal mengambil data resume core: ") + e.what() + "\n");
  }
}

}  // namespace rovalt::lapbul
