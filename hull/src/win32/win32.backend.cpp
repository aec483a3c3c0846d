#include "win32.backend.hpp"

#include <objbase.h>

#include <algorithm>

#include "app.hpp"
#include "guarded.hpp"
#include "hull/fatal.hpp"
#include "win32.dialog.hpp"
#include "win32.text.hpp"
#include "wv2.loader.hpp"

namespace hull {

std::unique_ptr<Backend> make_backend() { return std::make_unique<win32::Win32Backend>(); }

namespace win32 {
namespace {

constexpr const wchar_t* kTaskWindowClass = L"hull-tasks";
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message != kRunTask) return DefWindowProcW(hwnd, message, wparam, lparam);
  const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
  guarded([&] { (*task)(); });
  return 0;
}

}  // namespace

Win32Backend::~Win32Backend() {
  if (com_ready_) CoUninitialize();
}

void Win32Backend::initialize() {
  // The desktop's handlers (the default browser among them) may use COM on this thread.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
    fatal("Failed to initialize win32 backend!", "COM cannot be set up on the main thread");
  }
  com_ready_ = true;
  WNDCLASSEXW task_class{};
  task_class.cbSize = sizeof task_class;
  task_class.lpfnWndProc = task_procedure;
  task_class.hInstance = GetModuleHandleW(nullptr);
  task_class.lpszClassName = kTaskWindowClass;
  RegisterClassExW(&task_class);
  tasks_ = Handle<HWND, DestroyWindow>(CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0,
                                                       HWND_MESSAGE, nullptr,
                                                       GetModuleHandleW(nullptr), nullptr));
  if (!tasks_) {
    fatal("Failed to initialize win32 backend!", system_error_text(GetLastError()));
  }
}

Result<void> Win32Backend::start(App& app, const Context& context) {
  app_ = &app;
  window_icon_ = context.default_window_icon;
  // Asked once, as the loader would be: is a WebView2 run time installed, and which?
  webview_version_ = installed_webview_version();
  return {};
}

void Win32Backend::run() {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Backend::quit() { PostQuitMessage(0); }

void Win32Backend::post(std::function<void()> task) {
  // A window message, unlike a thread message, also runs inside a modal loop (a dialog's).
  auto owned = std::make_unique<Task>(std::move(task));
  if (PostMessageW(tasks_.get(), kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    owned.release();  // the task window owns it now
  }
}

Result<void> Win32Backend::create_window(const WindowSetup& setup) {
  auto window = Window::create(setup.config, window_icon_,
                               [this](Window& closed) { window_destroyed(closed); });
  if (!window) return window.error();
  windows_.push_back(Record{setup.config.label, std::move(window).value()});

  if (!webview_version_) {
    show_missing_webview_dialog();
    return Error{
        "the WebView2 Runtime cannot be found: it must be installed before this program can "
        "run"};
  }
  // The web view needs the WebView2 SDK's interface definitions, which this build was made
  // without; nothing else can stand in for them.
  return Error{"this Windows build has no web view (WebView2 Runtime " + *webview_version_ +
               " is installed, but the build carries no WebView2 interfaces)"};
}

void Win32Backend::evaluate_script(std::string_view, const std::string&) {
  // No web view, so no page to run it in.
}

std::vector<WebviewInfo> Win32Backend::webviews() const { return {}; }

const Win32Backend::Record* Win32Backend::record_of(std::string_view label) const {
  for (const auto& record : windows_) {
    if (record.label == label) return &record;
  }
  return nullptr;
}

void Win32Backend::window_destroyed(Window& window) {
  const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Record& record) {
    return record.window.get() == &window;
  });
  if (found == windows_.end()) return;
  const std::string label = found->label;
  windows_.erase(found);
  if (app_) app_->window_closed(label);
}

void Win32Backend::answer(Runtime::Done done, Result<void> outcome) {
  post([done = std::move(done), outcome = std::move(outcome)]() mutable {
    if (done) done(std::move(outcome));
  });
}

}  // namespace win32
}  // namespace hull
