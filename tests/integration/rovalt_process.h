#pragma once
// Starts the rovalt executable in a folder of its own (its config.json, an empty home) and
// stops it again; its standard output and error go to a file that tests read.

#include <sys/types.h>

#include <chrono>
#include <string>

#include "test_support.h"

namespace rovalt::testing {

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreePort();

class RovaltProcess {
 public:
  // Writes config_json into <dir>/config.json and starts rovalt there with HOME=<dir> and
  // HEADLESS=true.
  explicit RovaltProcess(const std::string& config_json);
  ~RovaltProcess();

  // Waits until the output holds `text`; false after `limit`.
  bool WaitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  std::string Output() const;
  // Waits until the start-up patch has ended and `port` takes connections: the patch line comes
  // before the modules' own start-up checks, and the server listens only after them.
  bool WaitUntilServing(int port, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // The rotating log file's content.
  std::string LogFile() const;
  // Sends SIGTERM and waits for the exit; returns the exit status, 128 + the signal when a signal
  // ended it (as a shell shows it), -1 when it had to be killed.
  int Terminate(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Sends SIGKILL and waits for the end: the process gets no chance to finish anything.
  void Kill();
  bool Running() const;
  pid_t pid() const { return pid_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

}  // namespace rovalt::testing
