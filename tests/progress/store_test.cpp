/*
 * Pins what a progress store promises its writers and readers: clamped percentages, a bounded log
 * without immediate repeats, keys that ignore case and outer blanks, and a wait that ends with the
 * job. Jobs are written through Init, Update, UpdateUnlessFinal and AppendLog, then read back as a
 * ProgressState with Get or WaitFinal. The cases work on local stores, except the last, which uses
 * the package-wide ones. Lines written to the process log are checked apart from the job's own
 * log, through LogCapture.
 */
#include <gtest/gtest.h>

#include <regex>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/cat.h"

namespace rovalt::progress {
namespace {

// "[HH:MM:SS] text"
bool IsLine(const std::string& line, const std::string& text) {
  // Hours run from 00 to 23, minutes and seconds from 00 to 59. The expression is static, so it is
  // compiled once for all calls.
  static const std::regex kStamp(R"(^\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] )");
  // The stamp with its blank is 11 characters long. It is matched first because substr(11) throws
  // on a shorter line.
  return std::regex_search(line, kStamp) && line.substr(11) == text;
}

TEST(ProgressStore, PercentageIsClamped) {
  struct Case {
    int in;
    int stored;
  };
  // Each value gets a fresh store, so the percentage read back comes from that single update: -5
  // is stored as 0 and 250 as 100.
  for (const Case c : {Case{-5, 0}, Case{250, 100}, Case{0, 0}, Case{100, 100}, Case{42, 42}}) {
    Store s;
    s.Update("job", "processing", c.in, "langkah");
    EXPECT_EQ(s.Get("job").progress, c.stored) << c.in;
  }
}

// A late stop must not relabel a job that has already ended; before the end it writes.
TEST(ProgressStore, UpdateUnlessFinalLeavesAnEndedJobAsItEnded) {
  for (const char* final_state : {"done", "error", "stopped"}) {
    Store s;
    s.Init("job", "mulai");
    s.Update("job", final_state, 100, "akhir");
    EXPECT_FALSE(s.UpdateUnlessFinal("job", "stopped", 100, "dihentikan")) << final_state;
    EXPECT_EQ(s.Get("job").status, final_state);
    EXPECT_EQ(s.Get("job").message, "akhir");
    // The two lines are "mulai" from Init and "akhir" from Update; the refused call must not add
    // its message either.
    EXPECT_EQ(s.Get("job").logs.size(), 2u);
  }
  Store s;
  s.Init("job", "mulai");
  EXPECT_TRUE(s.UpdateUnlessFinal("JOB", "stopped", 100, "dihentikan"));
  EXPECT_EQ(s.Get("job").status, "stopped");
  // A key that was never written counts as not ended, so the call creates the entry and reports
  // true.
  EXPECT_TRUE(s.UpdateUnlessFinal("never", "stopped", 100, "dihentikan"));
  EXPECT_EQ(s.Get("never").status, "stopped");
}

using namespace std::chrono_literals;

// The reader sleeps through the job's steps and wakes for its end, not for a step; its bound is
// far beyond any run of the test, so a missed wake-up fails on the state, not on a clock.
TEST(ProgressStore, WaitFinalWakesForTheEndOnly) {
  Store s;
  s.Init("job", "mulai");
  // Raised just before WaitFinal is entered, so the steps below may run ahead of the wait. The
  // outcome is the same, since a job that has already ended answers at once.
  std::atomic<bool> waiting{false};
  ProgressState seen;
  std::thread reader([&] {
    waiting = true;
    seen = s.WaitFinal("JOB", 10min);
  });
  while (!waiting) std::this_thread::yield();
  // Neither this step nor the log line may end the wait; if one did, the reader would bring back
  // "processing" instead of "done".
  s.Update("job", "processing", 40, "langkah");
  s.AppendLog("job", "catatan");
  s.Update("job", "done", 100, "akhir");
  // The state seen is a plain variable; the join orders the reader's write before the checks
  // below.
  reader.join();
  EXPECT_EQ(seen.status, "done");
  EXPECT_EQ(seen.message, "akhir");
  EXPECT_EQ(seen.progress, 100);
}

// A bound that passes answers the state as it stands; an ended job answers at once, however long
// the bound (a wait here would outlast the test's own time limit).
TEST(ProgressStore, WaitFinalAnswersTheStandingStateOnceTheBoundPasses) {
  Store s;
  s.Init("run", "mulai");
  s.Update("run", "processing", 30, "langkah");
  s.Update("end", "stopped", 50, "dihentikan");
  struct Case {
    const char* key;
    std::chrono::milliseconds bound;
    const char* status;
    const char* message;
  };
  // A zero or negative bound does not block, and a key nobody wrote reads as idle once its bound
  // has passed.
  for (const Case& c : {Case{"run", 0ms, "processing", "langkah"},
                        Case{"run", 20ms, "processing", "langkah"},
                        Case{"run", -5ms, "processing", "langkah"},
                        Case{"never", 20ms, "idle", "Idle"},
                        Case{"end", 24h, "stopped", "dihentikan"}}) {
    const ProgressState st = s.WaitFinal(c.key, c.bound);
    EXPECT_EQ(st.status, c.status) << c.key;
    EXPECT_EQ(st.message, c.message) << c.key;
  }
}

TEST(ProgressStore, RepeatedMessageIsLoggedOnceButStateIsReplaced) {
  Store s;
  // Messages are trimmed before they are compared and stored, so this one equals the next. The
  // second update therefore adds no line but still replaces status and percentage.
  s.Update("job", "processing", 10, "  Menghitung  ");
  s.Update("job", "done", 100, "Menghitung");
  const ProgressState st = s.Get("job");
  EXPECT_EQ(st.status, "done");
  EXPECT_EQ(st.progress, 100);
  EXPECT_EQ(st.message, "Menghitung");
  ASSERT_EQ(st.logs.size(), 1u);
  EXPECT_TRUE(IsLine(st.logs[0], "Menghitung")) << st.logs[0];

  // Only the last line counts: a message coming back after another one is logged again.
  s.Update("job", "processing", 10, "lain");
  s.Update("job", "processing", 10, "Menghitung");
  EXPECT_EQ(s.Get("job").logs.size(), 3u);
}

TEST(ProgressStore, LogKeepsTheLast300Lines) {
  Store s;
  s.Init("job", "m0");
  // With m0 from Init this makes 301 lines, one more than the log keeps, so m0 drops out and m1
  // becomes the first.
  for (int i = 1; i <= 300; ++i) s.AppendLog("job", utils::Cat({"m", std::to_string(i)}));
  const std::vector<std::string> logs = s.Get("job").logs;
  ASSERT_EQ(logs.size(), 300u);
  EXPECT_TRUE(IsLine(logs.front(), "m1")) << logs.front();
  EXPECT_TRUE(IsLine(logs.back(), "m300")) << logs.back();
}

TEST(ProgressStore, KeysAreTrimmedAndLowerCased) {
  Store s;
  s.Update("PATCH", "processing", 30, "a");
  s.AppendLog(" patch ", "b");
  const ProgressState st = s.Get("patch");
  EXPECT_EQ(st.progress, 30);
  EXPECT_EQ(st.logs.size(), 2u);
  EXPECT_EQ(s.Get("Patch").logs.size(), 2u);
}

TEST(ProgressStore, UnknownKeyReadsIdleWithoutLogs) {
  Store s;
  EXPECT_EQ(json::Encode(s.Get("tidak-ada").ToJson()),
            R"({"status":"idle","progress":0,"message":"Idle"})");
}

TEST(ProgressStore, JsonKeepsRecordOrderAndLeavesOutEmptyFields) {
  // The two empty strings are phase and table, which the JSON leaves out until they are set
  // further down.
  ProgressState st{"processing", 5, "x", "", "", {"[01:02:03] x"}};
  EXPECT_EQ(json::Encode(st.ToJson()),
            R"({"status":"processing","progress":5,"message":"x","logs":["[01:02:03] x"]})");
  st.phase = "p";
  st.table = "t";
  EXPECT_EQ(json::Encode(st.ToJson()),
            R"({"status":"processing","progress":5,"message":"x","phase":"p","table":"t",)"
            R"("logs":["[01:02:03] x"]})");
}

TEST(ProgressStore, InitDropsTheOldLog) {
  Store s;
  s.Init("job", "pertama");
  s.Update("job", "done", 100, "selesai");
  // An empty start message is replaced by the default text, which goes into both the message and
  // the new log.
  s.Init("job", "");
  const ProgressState st = s.Get("job");
  EXPECT_EQ(st.status, "processing");
  EXPECT_EQ(st.progress, 0);
  EXPECT_EQ(st.message, "🚀 Memulai proses...");
  ASSERT_EQ(st.logs.size(), 1u);
  EXPECT_TRUE(IsLine(st.logs[0], "🚀 Memulai proses...")) << st.logs[0];
}

TEST(ProgressStore, AppendLogOfBlanksDoesNothingAndCreatesProcessingEntryOtherwise) {
  Store s;
  s.AppendLog("job", " \t ");
  // A line of blanks must not even create the entry, so the key still reads as unknown.
  EXPECT_EQ(s.Get("job").status, "idle");
  s.AppendLog("job", "catatan");
  const ProgressState st = s.Get("job");
  EXPECT_EQ(st.status, "processing");
  EXPECT_EQ(st.progress, 0);
  // AppendLog writes to the log alone; the message of the entry it creates stays empty.
  EXPECT_EQ(st.message, "");
  ASSERT_EQ(st.logs.size(), 1u);
  EXPECT_TRUE(IsLine(st.logs[0], "catatan"));
}

TEST(ProgressStore, GetHandsOutACopy) {
  Store s;
  s.AppendLog("job", "a");
  ProgressState st = s.Get("job");
  // Both the log and the message of the copy are changed, to show that neither is shared with the
  // store.
  st.logs.push_back("b");
  st.message = "ubah";
  EXPECT_EQ(s.Get("job").logs.size(), 1u);
  EXPECT_EQ(s.Get("job").message, "");
}

TEST(ProgressStore, ProcessLogLines) {
  // The capture has to exist before the first call on the store, or the start line would be
  // missed.
  testing::LogCapture cap;
  Store s;
  s.Init("Lbu", "mulai");
  s.Update("lbu", "processing", 0, "mulai");      // nothing changed: no line
  s.Update("lbu", "processing", 40, "mulai");     // percentage changed
  s.Update("lbu", "processing", 40, "Gagal baca"); // error word in the message
  s.Update("lbu", "processing", 40, "an ERROR");
  s.Update("lbu", "error", 50, "putus");
  s.Update("lbu", "stopped", 60, "dihentikan user");
  s.Update("lbu", "done", 100, "beres");
  s.AppendLog("lbu", " tambahan ");
  // Nine calls give eight lines, as the repeated update is silent. The key is printed in upper
  // case however it was passed.
  EXPECT_EQ(cap.Lines(), (std::vector<std::string>{
                             "🚀 [PROSES LBU] DIMULAI: mulai",
                             "⏳ [PROSES LBU] 40% - mulai",
                             "❌ [PROSES LBU] ERROR (40%): Gagal baca",
                             "❌ [PROSES LBU] ERROR (40%): an ERROR",
                             "❌ [PROSES LBU] ERROR (50%): putus",
                             "🛑 [PROSES LBU] DIHENTIKAN: dihentikan user",
                             "✅ [PROSES LBU] SELESAI (100%): beres",
                             "📋 [PROSES LBU] tambahan",
                         }));
}

TEST(ProgressStore, PackageStoresAreDistinctAndLiveOn) {
  EXPECT_EQ(&OboxProgress(), &OboxProgress());
  EXPECT_NE(&OboxProgress(), &ScvProgress());
  EXPECT_NE(&ScvProgress(), &PatchProgress());
  // This entry stays in the shared store after the test, so another test in the same process that
  // reads this key would find it done.
  PatchProgress().Update("patch", "done", 100, "ok");
  EXPECT_EQ(PatchProgress().Get("PATCH").status, "done");
  EXPECT_EQ(OboxProgress().Get("patch").status, "idle");
  EXPECT_NE(NewStore().get(), nullptr);
}

}  // namespace
}  // namespace rovalt::progress
