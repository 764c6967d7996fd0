#pragma once
// The process-wide log. Every line goes to standard output and, once InitRotatingLogger has
// succeeded, to <log dir>/rovalt.log as "YYYY/MM/DD HH:MM:SS file.cpp:LINE: message".
// Before that (or when it fails) lines go to standard error as "YYYY/MM/DD HH:MM:SS message".
// Every line is flushed at once so the log viewer sees it.
//
// Use ROVALT_LOG("📋 Konfigurasi BPR: {} (Port API: {})", name, port): fmt-style formatting,
// the source position is taken from the call site. Thread-safe.

#include <spdlog/spdlog.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define ROVALT_LOG(...) SPDLOG_LOGGER_INFO(::rovalt::logger::Get(), __VA_ARGS__)

namespace rovalt::logger {

class RotatingLogWriter;

// The logger every ROVALT_LOG line goes through; never null.
std::shared_ptr<spdlog::logger> Get();

// Opens <ResolveDefaultLogDir()>/rovalt.log (creating the folder) with size-based rotation into
// rovalt.1.log (newest) … rovalt.<backups>.log. max_mib <= 0 means 5; backups <= 0 means 5.
// On success the writer becomes the process's log writer. Throws rovalt::Error on failure
// ("gagal membuat folder log <dir>: <cause>" or the open error); the logger then stays on stderr.
std::shared_ptr<RotatingLogWriter> InitRotatingLogger(int max_mib, int backups);

// Same, into an explicit folder (tests).
std::shared_ptr<RotatingLogWriter> InitRotatingLoggerIn(const std::string& dir, int max_mib,
                                                        int backups);

// Same, with the limit in bytes (max_bytes <= 0 means 5 MiB), so tests can cross it with a few
// lines.
std::shared_ptr<RotatingLogWriter> InitRotatingLoggerInBytes(const std::string& dir,
                                                             std::int64_t max_bytes, int backups);

// Closes the file of the process's writer and returns the logger to standard error. Throws
// rovalt::Error when closing the file fails (the logger is on standard error by then).
void CloseRotatingLogger();

// <home>/AppData/Local/ROVALT/logs, or "logs" when the home folder is unknown.
std::string ResolveDefaultLogDir();

// The open writer's folder, else ResolveDefaultLogDir().
std::string CurrentLogDir();

// Last n lines of rovalt.log in file order (n <= 0 means 300). A missing file gives the single
// line "Belum ada catatan log di: <path>". Lines over 64 KiB are cut, not the end of reading.
std::vector<std::string> GetRecentLines(int n);

// Empties rovalt.log (numbered copies untouched) under the writer's lock, so no line lands in a
// file being truncated and rotation restarts counting from zero. Throws rovalt::Error when the
// file cannot be emptied.
void ClearLogs();

// Creates the log folder and shows it in the file manager (platform layer). Throws rovalt::Error
// only when the file manager cannot be started.
void OpenLogFolder();

}  // namespace rovalt::logger
