#include "platform/gtk/gtk_desktop.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <future>
#include <thread>

#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"

namespace rovalt::platform {

namespace {

// OnScheme cuts this prefix off by its length after IsOwnUri has accepted the address, so it must
// agree with the literals spelled out in IsOwnUri.
constexpr const char* kOrigin = "rovalt://app";
constexpr const char* kHandlerName = "rovalt";

// Runs `fn` on the window's thread (the default main context) at its next turn.
void RunOnMain(std::function<void()> fn) {
  // The copy outlives this call and is deleted by the source's destroy notify, after the single
  // run that G_SOURCE_REMOVE allows. std::function needs a copyable callable, so callers capture a
  // shared_ptr where the object itself, such as a promise, can only be moved.
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool IsOwnUri(std::string_view uri) {
  return uri.starts_with("rovalt://app/") || uri == "rovalt://app";
}

// A page pattern as GTK matches it: the catch-all "*.*" would hide names without a dot, and
// GTK compares letter case, which the user's "LAPORAN.ZIP" must not fail.
std::string GtkPattern(const std::string& pattern) {
  // Only the whole pattern "*.*" is replaced; something like "*.*z" goes through the loop below.
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    // Each letter becomes a two-letter class: "*.zip" turns into "*.[zZ][iI][pP]", which matches
    // "LAPORAN.ZIP" too. The cast to unsigned char is required, since std::isalpha is undefined
    // for the negative values a plain char can hold.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      out += '[';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void AddFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Patterns added to one filter are alternatives: a file is listed when one of them matches.
    for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, GtkPattern(p).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The script every page of ours gets before its own: the one bound object, frozen so that no
// other script replaces or extends it.
std::string BridgeScript(const WindowOptions& opts) {
  // Both the method list and api_base enter the script as encoded JSON, so quotes or backslashes
  // in them stay inside their literals. Each listed name becomes a function that posts {method,
  // args} and resolves with JSON.parse of the reply, so opts.call must return JSON text: the reply
  // "3" reaches the page as the number 3. A rejected call is rethrown as an Error object, whatever
  // form WebKit gave the rejection.
  json::Json methods = opts.methods;
  return "(() => {\n"
         "  const handler = window.webkit.messageHandlers." + std::string(kHandlerName) + ";\n"
         "  const call = (method, args) => handler.postMessage(JSON.stringify({ method, args }))\n"
         "    .then((r) => (r === undefined || r === null ? null : JSON.parse(r)),\n"
         "          (e) => { throw new Error(typeof e === 'string' ? e : (e && e.message) || String(e)); });\n"
         "  const app = { apiBase: " + json::Encode(json::Json(opts.api_base)) + " };\n"
         "  for (const m of " + json::Encode(methods) + ") app[m] = (...args) => call(m, args);\n"
         "  Object.defineProperty(window, 'rovaltApp', { value: Object.freeze(app), enumerable: true });\n"
         "})();\n";
}

// The GTK signal handlers get this object as a raw pointer, and the detached workers keep using it
// to reach opts_. It must therefore stay alive until the last worker has finished with it.
class GtkDesktop : public Desktop {
 public:
  GtkDesktop() = default;

  void RunWindow(const WindowOptions& opts) override;
  void CloseWindow() override;
  void CenterWindow() override;
  std::string SaveDialog(const SaveDialogRequest& req) override;
  std::vector<std::string> OpenDialog(const OpenDialogRequest& req) override;
  void ShowItem(const std::string& file) override;
  void OpenWithDefaultApp(const std::string& file) override;

 private:
  static void OnScheme(WebKitURISchemeRequest* request, gpointer self);
  static gboolean OnMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);
  static gboolean OnPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer self);
  // Shows a file dialog on the window's thread and waits here for its answer.
  std::vector<std::string> RunDialog(GtkFileChooserAction action, const std::string& title,
                                     const std::string& folder, const std::string& name,
                                     const std::vector<FileFilter>& filters, bool multiple);

  // Filled at the start of RunWindow, before a handler is connected, and then read by workers
  // without a lock. Changing it while the window runs would be a data race.
  WindowOptions opts_;
  GtkWidget* window_ = nullptr;   // window's thread only
  WebKitWebView* view_ = nullptr;  // window's thread only
  std::atomic<bool> running_{false};
  // Set by CloseWindow and never cleared, so a request made before the loop starts is still seen
  // by RunWindow.
  std::atomic<bool> close_requested_{false};
};

void GtkDesktop::RunWindow(const WindowOptions& opts) {
  opts_ = opts;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "rovalt", &GtkDesktop::OnScheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Treated as secure, the page can use web features reserved for secure contexts; the CORS
  // registration lets requests to this scheme take part in cross-origin checks.
  webkit_security_manager_register_uri_scheme_as_secure(security, "rovalt");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "rovalt");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = BridgeScript(opts_);
  // A null-terminated allow list: the bridge is injected into top-level pages of our own origin,
  // and at document start, so it exists before the page's own scripts run.
  const gchar* allow[] = {"rovalt://app/*", nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  // The signal detail after "::" must be the same name as kHandlerName; if one changes alone,
  // messages no longer reach OnMessage. Connecting here, before the page is loaded, means no early
  // call is missed.
  g_signal_connect(content, "script-message-with-reply-received::rovalt",
                   G_CALLBACK(&GtkDesktop::OnMessage), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), opts_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), opts_.width, opts_.height);
  GdkGeometry hints{};
  hints.min_width = opts_.min_width;
  hints.min_height = opts_.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Destroying the window, by the user or by CloseWindow, is what ends gtk_main and lets RunWindow
  // return.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                   nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  // The view holds its own reference to the manager, so the one from creation is given up here.
  g_object_unref(content);
  // GdkRGBA takes fractions from 0 to 1: a channel of 51 becomes 51 / 255.0 = 0.2. The divisor
  // must stay a floating-point number, as integer division would turn values below 255 into 0.
  const GdkRGBA bg{opts_.red / 255.0, opts_.green / 255.0, opts_.blue / 255.0,
                   opts_.alpha / 255.0};
  webkit_web_view_set_background_color(view_, &bg);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkDesktop::OnPolicy), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, "rovalt://app/");

  gtk_widget_show_all(window_);
  running_ = true;
  // Runs on the window's thread before the loop turns. It must not wait for a file dialog, whose
  // queued callback could not run until this returns.
  if (opts_.on_started) opts_.on_started();
  // A close requested up to here skips the loop. One that arrives after this test is handled by
  // the callback CloseWindow queued, once gtk_main dispatches it.
  if (close_requested_) gtk_widget_destroy(window_);
  else gtk_main();
  running_ = false;
  // The widgets are gone once the window is destroyed; the null pointers are what CenterWindow,
  // RunDialog and OnMessage test before touching them.
  window_ = nullptr;
  view_ = nullptr;
}

void GtkDesktop::CloseWindow() {
  // The flag is set before the callback is queued, so a close from another thread is noticed
  // whether or not the loop has begun.
  close_requested_ = true;
  RunOnMain([this] {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  });
}

// Calls GTK directly rather than through RunOnMain, so it belongs on the window's thread.
void GtkDesktop::CenterWindow() {
  if (window_ == nullptr) return;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  // A window that is not yet realized has no GdkWindow, so the primary monitor is used instead.
  // That may be null as well, hence the fallback to monitor 0.
  GdkMonitor* monitor = gdk_window != nullptr ? gdk_display_get_monitor_at_window(display, gdk_window)
                                              : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // Centres within the work area, which leaves out panels: an area 1920 wide starting at x = 0 and
  // a window 1200 wide give x = 360. For a window larger than the area, max(0, ...) keeps its
  // top-left corner at the area's corner rather than off screen.
  gtk_window_move(GTK_WINDOW(window_), area.x + std::max(0, (area.width - w) / 2),
                  area.y + std::max(0, (area.height - h) / 2));
}

std::vector<std::string> GtkDesktop::RunDialog(GtkFileChooserAction action, const std::string& title,
                                               const std::string& folder, const std::string& name,
                                               const std::vector<FileFilter>& filters,
                                               bool multiple) {
  // Must be called from a thread other than the window's: get() at the end blocks until the loop
  // runs the queued lambda and the user answers, which would deadlock on the window's own thread.
  // The promise is shared because the lambda and the signal handler both outlive the scope that
  // creates them.
  auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
  auto result = answer->get_future();
  RunOnMain([this, answer, action, title, folder, name, filters, multiple] {
    if (window_ == nullptr) {
      // Without a window to attach to, the exception is stored in the promise and rethrown from
      // get() on the waiting thread.
      answer->set_exception(std::make_exception_ptr(Error("jendela tidak ada")));
      return;
    }
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), GTK_WINDOW(window_), action, "_Batal", GTK_RESPONSE_CANCEL,
        save ? "_Simpan" : "_Buka", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_show_hidden(chooser, FALSE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    // Folder and name apply to saving alone; OpenDialog passes both empty.
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      gtk_file_chooser_set_current_name(chooser, name.c_str());
    }
    gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
    AddFilters(chooser, filters);
    // The signal takes one raw pointer as its data, so a heap-held shared_ptr carries the promise.
    // The closure's notify frees it, whichever way the dialog ends.
    auto* holder = new std::shared_ptr<std::promise<std::vector<std::string>>>(answer);
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto& promise = *static_cast<std::shared_ptr<std::promise<std::vector<std::string>>>*>(data);
          std::vector<std::string> paths;
          // Other responses, such as Cancel or closing the dialog by its frame, leave the list
          // empty, which callers read as cancelled.
          if (response == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* n = names; n != nullptr; n = n->next) {
              paths.emplace_back(static_cast<char*>(n->data));
            }
            g_slist_free_full(names, g_free);
          }
          promise->set_value(std::move(paths));
          // The reset marks the promise as answered and must come before the destroy. Destroying
          // the dialog leads to the closure's notify, and a second set_value there would throw
          // std::future_error.
          promise.reset();
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        holder,
        [](gpointer data, GClosure*) {
          auto* p = static_cast<std::shared_ptr<std::promise<std::vector<std::string>>>*>(data);
          // A dialog destroyed unanswered (the window closed) counts as cancelled.
          if (*p) (*p)->set_value({});
          delete p;
        },
        GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return result.get();
}

std::string GtkDesktop::SaveDialog(const SaveDialogRequest& req) {
  auto paths = RunDialog(GTK_FILE_CHOOSER_ACTION_SAVE, req.title, req.folder, req.name,
                         req.filters, false);
  // An empty string means the user cancelled.
  return paths.empty() ? "" : paths.front();
}

std::vector<std::string> GtkDesktop::OpenDialog(const OpenDialogRequest& req) {
  return RunDialog(GTK_FILE_CHOOSER_ACTION_OPEN, req.title, "", "", req.filters, req.multiple);
}

void GtkDesktop::ShowItem(const std::string& file) {
  // The D-Bus calls are synchronous and the method call may wait up to 5000 ms, so they stay off
  // the calling thread. The path is captured by value because the thread outlives this call.
  std::thread([file] {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (bus != nullptr) {
      gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
      const gchar* uris[] = {uri, nullptr};
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
      g_free(uri);
      g_object_unref(bus);
      if (reply != nullptr) {
        g_variant_unref(reply);
        // A reply means the file manager took the request. A missing bus and a failed call both
        // fall through to the folder fallback below.
        return;
      }
    }
    ROVALT_LOG("⚠️ [ShowInFolder] File manager tidak menjawab ({}), membuka foldernya saja",
               err != nullptr ? err->message : "");
    if (err != nullptr) g_error_free(err);
    // The folder only: opening the file itself would start whatever program its type has.
    try {
      // For "/home/u/a.zip" this opens "/home/u". The catch is needed because an exception leaving
      // a thread's function terminates the process.
      Launch("xdg-open", {std::filesystem::path(file).parent_path().string()});
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [ShowInFolder] Gagal membuka folder: {}", e.what());
    }
  }).detach();
}

// A failed launch is only logged; the caller gets no sign of it.
void GtkDesktop::OpenWithDefaultApp(const std::string& file) {
  try {
    Launch("xdg-open", {file});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal membuka {} dengan program bawaan: {}", file, e.what());
  }
}

void GtkDesktop::OnScheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<GtkDesktop*>(self_ptr);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!IsOwnUri(uri)) {
    // finish_error does not take over the error, so it is freed here.
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "alamat tidak dikenal");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  SchemeRequest in;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  in.method = method != nullptr ? method : "GET";
  std::string rest = uri.substr(std::string_view(kOrigin).size());
  if (const size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  const size_t q = rest.find('?');
  in.raw_path = rest.substr(0, q);
  if (in.raw_path.empty()) in.raw_path = "/";
  if (q != std::string::npos) in.query = rest.substr(q + 1);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        +[](const char* name, const char* value, gpointer data) {
          static_cast<SchemeRequest*>(data)->headers.emplace_back(name, value);
        },
        &in);
  }
  // The body is already in memory inside WebKit; reading it here is a copy, not I/O.
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char buf[65536];
    gssize n = 0;
    while ((n = g_input_stream_read(body, buf, sizeof buf, nullptr, nullptr)) > 0) {
      in.body.append(buf, static_cast<size_t>(n));
    }
    g_object_unref(body);
  }

  // The request is answered after this handler has returned; this reference keeps it alive until
  // the callback on the window's thread releases it.
  g_object_ref(request);
  std::thread([self, request, in = std::move(in)] {
    auto out = std::make_shared<SchemeReply>();
    try {
      // An exception replaces whatever the callback had already filled in with a plain 500 whose
      // body is the message.
      self->opts_.scheme(in, *out);
    } catch (const std::exception& e) {
      *out = SchemeReply{};
      out->status = 500;
      out->body = e.what();
    }
    int pipe_fds[2] = {-1, -1};
    // The pipe is made only for streamed replies. O_CLOEXEC keeps programs launched meanwhile from
    // inheriting the write end, which would hold the pipe open and delay its end-of-file. On
    // failure the fresh SchemeReply also clears out->stream, so the later tests skip the pipe.
    if (out->stream && pipe2(pipe_fds, O_CLOEXEC) != 0) {
      *out = SchemeReply{};
      out->status = 500;
    }
    const int read_fd = pipe_fds[0];
    // Queued before the streaming below starts: a pipe holds little data, and a writer that filled
    // it before WebKit had the read end would block for good. From here on the worker uses out
    // only to call its stream function.
    RunOnMain([request, out, read_fd] {
      GInputStream* stream = nullptr;
      // -1 tells WebKit the length is unknown, which remains so for a streamed reply.
      gint64 length = -1;
      // A stream takes precedence over a file path, and the in-memory body is used when neither
      // gives a stream.
      if (out->stream) {
        // TRUE makes the stream close read_fd with itself, which is how the writer finds out that
        // nobody reads any more.
        stream = g_unix_input_stream_new(read_fd, TRUE);
      } else if (!out->file_path.empty()) {
        GFile* file = g_file_new_for_path(out->file_path.c_str());
        stream = G_INPUT_STREAM(g_file_read(file, nullptr, nullptr));
        g_object_unref(file);
        std::error_code ec;
        length = static_cast<gint64>(std::filesystem::file_size(out->file_path, ec));
        if (stream == nullptr || ec) {
          if (stream != nullptr) g_object_unref(stream);
          out->status = 404;
          out->body.clear();
          length = 0;
        }
      }
      if (stream == nullptr) {
        // The body is moved to the heap before its data pointer is taken, since moving a short
        // string changes its address. GBytes refers to that buffer without copying and deletes the
        // string when the last reference goes.
        auto* body = new std::string(std::move(out->body));
        length = static_cast<gint64>(body->size());
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            body);
        stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
      }
      WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
      webkit_uri_scheme_response_set_status(response, static_cast<guint>(out->status), nullptr);
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      for (const auto& [name, value] : out->headers) {
        // WebKit takes the MIME type through its own setter, so the header is matched without
        // regard to letter case and also appended like the others.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
          webkit_uri_scheme_response_set_content_type(response, value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
      }
      webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
      webkit_uri_scheme_request_finish_with_response(request, response);
      g_object_unref(response);
      g_object_unref(stream);
      g_object_unref(request);
    });
    if (out->stream) {
      // The worker owns the write end. Closing it after the producer returns gives WebKit the
      // end-of-file that ends a reply of unknown length.
      const int write_fd = pipe_fds[1];
      out->stream([write_fd](std::string_view data) {
        while (!data.empty()) {
          // A write may take only part of the data: if 65536 of 100000 bytes go through, the loop
          // continues with 34464. A full pipe blocks here, which slows the producer to the
          // reader's pace. Returning false tells the producer to stop.
          const ssize_t n = ::write(write_fd, data.data(), data.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return false;  // the page went away (EPIPE)
          data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
      });
      ::close(write_fd);
    }
  }).detach();
}

gboolean GtkDesktop::OnMessage(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<GtkDesktop*>(self_ptr);
  // Only our own page may call: a page of any other origin that got into the view is refused.
  const char* current = self->view_ != nullptr ? webkit_web_view_get_uri(self->view_) : nullptr;
  if (current == nullptr || !IsOwnUri(current)) {
    ROVALT_LOG("⚠️ Pemanggilan metode desktop dari asal lain ditolak: {}",
               current != nullptr ? current : "");
    webkit_script_message_reply_return_error_message(reply, "asal halaman tidak diizinkan");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  // The last argument turns off parse exceptions; malformed text yields a value that fails
  // is_object() below.
  json::Json msg = json::Json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  // is_object() must be tested first, as indexing another kind of value by key throws. A missing
  // key reads as null and fails its type test, so it is refused like a wrong type.
  if (!msg.is_object() || !msg["method"].is_string() || !msg["args"].is_array()) {
    webkit_script_message_reply_return_error_message(reply, "pesan tidak valid");
    return TRUE;
  }
  const std::string method = msg["method"].get<std::string>();
  const std::string args = msg["args"].dump();
  JSCContext* context = jsc_value_get_context(value);
  // The reply and its context are used after this handler returns, so each gets a reference here
  // that the final callback drops on the window's thread.
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  std::thread([self, reply, context, method, args] {
    std::string result;
    std::string error;
    bool ok = true;
    try {
      result = self->opts_.call(method, args);
    } catch (const std::exception& e) {
      ok = false;
      error = e.what();
    }
    RunOnMain([reply, context, ok, result = std::move(result), error = std::move(error)] {
      if (ok) {
        JSCValue* v = jsc_value_new_string(context, result.c_str());
        // The result travels as a string, which the bridge script parses back into a value. A
        // failure is sent as an error message and rejects the page's promise.
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
      } else {
        webkit_script_message_reply_return_error_message(reply, error.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }).detach();
  // TRUE tells WebKit that the message is handled and the reply may come later.
  return TRUE;
}

gboolean GtkDesktop::OnPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the decision to WebKit's default handling; here that covers response policies,
  // which carry no navigation action to inspect.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool own = IsOwnUri(uri) || uri.starts_with("blob:rovalt://app/") || uri.starts_with("about:");
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
  webkit_policy_decision_ignore(decision);
  // Other addresses go to the user's browser, so no foreign page ever runs beside the binding.
  if (uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:")) {
    try {
      Launch("xdg-open", {uri});
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Gagal membuka {} di browser: {}", uri, e.what());
    }
  }
  return TRUE;
}

}  // namespace

std::unique_ptr<Desktop> NewGtkDesktop() {
  // gtk_init_check returns false when no display can be opened, where gtk_init would end the
  // process. It has to succeed before the other GTK calls, so the desktop object is created only
  // after it.
  if (!gtk_init_check(nullptr, nullptr)) throw Error("tidak dapat membuka layar grafis");
  return std::make_unique<GtkDesktop>();
}

}  // namespace rovalt::platform
