/*
 * FakeBackend implements hull::Backend with in-memory lists that a test reads afterwards: created
 * windows, evaluated scripts and tray updates. create_window also adds a WindowInfo, which
 * window_info and set_maximized later find by label. Posted tasks wait in a queue guarded by a
 * mutex. run() drains that queue on the calling thread until it is empty or quit() is called, and
 * run_posted runs a single task, blocking until another thread posts one.
 */
#pragma once
// A back end without a toolkit for the core's tests: records what the App asks of it, serves
// fixed window facts, and runs posted work when the test says so.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backend.hpp"

namespace testing_support {

class FakeBackend final : public hull::Backend {
 public:
  void initialize() override {}
  // Only counts calls, and always succeeds.
  hull::Result<void> start(hull::App&, const hull::Context&) override {
    ++starts;
    return {};
  }
  // Returns as soon as the queue is empty, so a task posted later waits for the next run or
  // run_posted. A task that calls quit stops the loop before the next task.
  void run() override {
    while (!quit_asked && has_posted()) run_posted();
  }
  void quit() override { quit_asked = true; }
  void post(std::function<void()> task) override {
    {
      const std::lock_guard lock(mutex);
      posted.push_back(std::move(task));
    }
    // Wakes a run_posted that may be waiting on another thread.
    posted_changed.notify_all();
  }
  std::string_view app_origin() const override { return "hull://localhost"; }

  hull::Result<void> create_window(const hull::WindowSetup& setup) override {
    // Records the setup as given, for tests to inspect.
    created.push_back({setup.config.label, setup.start_url, setup.scripts, setup.script_pages});
    hull::WindowInfo info;
    info.label = setup.config.label;
    // Only the label and resizable are copied; the other facts keep WindowInfo's defaults.
    info.resizable = setup.config.resizable;
    windows.push_back(info);
    return {};
  }
  void evaluate_script(std::string_view label, const std::string& script) override {
    scripts.emplace_back(label, script);
  }
  std::optional<hull::WindowInfo> window_info(std::string_view label) const override {
    for (const auto& w : windows) {
      if (w.label == label) return w;
    }
    return std::nullopt;
  }
  // An unknown label changes nothing; every window with the label is updated.
  void set_maximized(std::string_view label, bool maximized) override {
    for (auto& w : windows) {
      if (w.label == label) w.maximized = maximized;
    }
  }
  std::vector<hull::WebviewInfo> webviews() const override { return {}; }
  std::vector<hull::MonitorInfo> monitors() const override { return {}; }
  std::optional<hull::MonitorInfo> primary_monitor() const override { return std::nullopt; }
  std::optional<hull::MonitorInfo> current_monitor(std::string_view) const override {
    return std::nullopt;
  }
  std::optional<hull::PhysicalPosition> cursor_position() const override { return std::nullopt; }
  void open_url(std::string, std::optional<std::string>, hull::Runtime::Done done) override {
    // Open requests are not recorded, and they finish at once through done({}).
    done({});
  }
  void open_path(std::string, std::optional<std::string>, hull::Runtime::Done done) override {
    done({});
  }
  void reveal_items(std::vector<std::string>, hull::Runtime::Done done) override { done({}); }
  hull::Result<std::string> directory(hull::BaseDirectory, std::string_view) const override {
    // Every base directory resolves to "/dir", whatever the arguments.
    return std::string("/dir");
  }
  std::string current_directory() const override { return "/cwd"; }
  // This is "/nonexistent" unless a test assigns another path.
  std::string downloads_folder() const override { return desktop_downloads; }

  hull::Result<hull::RgbaImage> decode_image(std::span<const std::uint8_t>) const override {
    // Images never decode or load here, so any caller takes its error path.
    return hull::Error{"not an image"};
  }
  hull::Result<hull::RgbaImage> load_image(const std::string&) const override {
    return hull::Error{"no file"};
  }
  hull::Result<void> set_window_menu(std::string_view, std::shared_ptr<hull::MenuNode>) override {
    return {};
  }
  hull::Result<void> popup_menu(std::string_view, std::shared_ptr<hull::MenuNode>,
                                std::optional<std::pair<double, double>>) override {
    return {};
  }
  void menus_changed() override {}
  hull::Result<void> update_tray(const hull::TrayIcon& tray,
                                 const hull::RgbaImage* fallback_icon) override {
    // The fallback icon is copied when one is given; std::nullopt records that there was none.
    tray_icons.push_back({tray.id, fallback_icon ? std::optional(*fallback_icon) : std::nullopt});
    return {};
  }
  void remove_tray(std::string_view) override {}

  // Takes the lock because posts may arrive from other threads.
  bool has_posted() {
    const std::lock_guard lock(mutex);
    return !posted.empty();
  }
  // Runs the oldest posted task, waiting for one to come from another thread if need be.
  void run_posted() {
    std::unique_lock lock(mutex);
    posted_changed.wait(lock, [this] { return !posted.empty(); });
    // Takes the oldest task first, so tasks run in the order they were posted.
    auto task = std::move(posted.front());
    posted.erase(posted.begin());
    // The lock is released before the task runs, so the task can post again without blocking on
    // the non-recursive mutex.
    lock.unlock();
    task();
  }

  struct Created {
    std::string label;
    std::string start_url;
    std::vector<std::string> scripts;
    std::string script_pages;
  };
  int starts = 0;
  bool quit_asked = false;
  std::mutex mutex;  // posts may come from any thread
  std::condition_variable posted_changed;
  std::vector<std::function<void()>> posted;
  std::vector<Created> created;
  std::vector<hull::WindowInfo> windows;
  std::vector<std::pair<std::string, std::string>> scripts;
  std::string desktop_downloads = "/nonexistent";
  std::vector<std::pair<std::string, std::optional<hull::RgbaImage>>> tray_icons;  // id, fallback
};

}  // namespace testing_support
