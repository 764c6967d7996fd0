#pragma once
// The desktop without a window, for tests and runs without a display. Nobody answers
// its dialogs unless a script was given (tests drive the page's dialogs through it), and the
// programs it would start are only recorded. Thread-safe.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace rovalt::platform {

class HeadlessDesktop : public Desktop {
 public:
  // What a dialog answers; called on the caller's thread with no lock held, so it may call
  // back into the object that asked.
  using SaveScript = std::function<std::string(const SaveDialogRequest&)>;
  using OpenScript = std::function<std::vector<std::string>(const OpenDialogRequest&)>;

  // A program the desktop was asked to start.
  struct Launched {
    std::string action;  // "show" (ShowItem) or "open" (OpenWithDefaultApp)
    std::string path;
  };

  void ScriptSaveDialog(SaveScript script);
  void ScriptOpenDialog(OpenScript script);

  // Runs on_started, then blocks until CloseWindow.
  void RunWindow(const WindowOptions& opts) override;
  void CloseWindow() override;
  void CenterWindow() override;
  // Throw rovalt::Error when no script was given.
  std::string SaveDialog(const SaveDialogRequest& req) override;
  std::vector<std::string> OpenDialog(const OpenDialogRequest& req) override;
  void ShowItem(const std::string& file) override;
  void OpenWithDefaultApp(const std::string& file) override;

  std::vector<SaveDialogRequest> SaveRequests() const;
  std::vector<OpenDialogRequest> OpenRequests() const;
  std::vector<Launched> Launches() const;
  int CenterCalls() const;

 private:
  // Records req in requests, then answers it with the script in slot; no_script is the
  // error when there is none.
  template <typename Request, typename Script>
  auto Answer(std::vector<Request>& requests, const Script& slot, const Request& req,
              const char* no_script);

  mutable std::mutex mu_;
  std::condition_variable closed_cv_;
  bool closed_ = false;
  int centered_ = 0;
  SaveScript save_script_;
  OpenScript open_script_;
  std::vector<SaveDialogRequest> save_requests_;
  std::vector<OpenDialogRequest> open_requests_;
  std::vector<Launched> launches_;
};

}  // namespace rovalt::platform
