#include "platform/headless.h"

#include "pkg/utils/error.h"

namespace rovalt::platform {

// The script is copied under the lock and called without it, so it may call back into us.
template <typename Request, typename Script>
auto HeadlessDesktop::Answer(std::vector<Request>& requests, const Script& slot,
                             const Request& req, const char* no_script) {
  Script script;
  {
    std::lock_guard lock(mu_);
    requests.push_back(req);
    script = slot;
  }
  if (!script) throw Error(no_script);
  return script(req);
}

void HeadlessDesktop::ScriptSaveDialog(SaveScript script) {
  std::lock_guard lock(mu_);
  save_script_ = std::move(script);
}

void HeadlessDesktop::ScriptOpenDialog(OpenScript script) {
  std::lock_guard lock(mu_);
  open_script_ = std::move(script);
}

void HeadlessDesktop::RunWindow(const WindowOptions& opts) {
  if (opts.on_started) opts.on_started();
  std::unique_lock lock(mu_);
  closed_cv_.wait(lock, [this] { return closed_; });
  closed_ = false;
}

void HeadlessDesktop::CloseWindow() {
  std::lock_guard lock(mu_);
  closed_ = true;
  closed_cv_.notify_all();
}

void HeadlessDesktop::CenterWindow() {
  std::lock_guard lock(mu_);
  ++centered_;
}

std::string HeadlessDesktop::SaveDialog(const SaveDialogRequest& req) {
  return Answer(save_requests_, save_script_, req, "tidak ada layar untuk dialog simpan");
}

std::vector<std::string> HeadlessDesktop::OpenDialog(const OpenDialogRequest& req) {
  return Answer(open_requests_, open_script_, req, "tidak ada layar untuk dialog buka");
}

void HeadlessDesktop::ShowItem(const std::string& file) {
  std::lock_guard lock(mu_);
  launches_.push_back({"show", file});
}

void HeadlessDesktop::OpenWithDefaultApp(const std::string& file) {
  std::lock_guard lock(mu_);
  launches_.push_back({"open", file});
}

std::vector<SaveDialogRequest> HeadlessDesktop::SaveRequests() const {
  std::lock_guard lock(mu_);
  return save_requests_;
}

std::vector<OpenDialogRequest> HeadlessDesktop::OpenRequests() const {
  std::lock_guard lock(mu_);
  return open_requests_;
}

std::vector<HeadlessDesktop::Launched> HeadlessDesktop::Launches() const {
  std::lock_guard lock(mu_);
  return launches_;
}

int HeadlessDesktop::CenterCalls() const {
  std::lock_guard lock(mu_);
  return centered_;
}

}  // namespace rovalt::platform
