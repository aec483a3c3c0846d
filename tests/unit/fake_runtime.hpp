/*
 * FakeRuntime implements hull::Runtime through public fields. A test fills some before a call
 * (windows, monitor_list, cursor, outcome, tray_outcome) and reads others afterwards (opened,
 * scripts, window_menus, popups, trays, menu_changes). Open requests finish before they return,
 * each calling done with the shared outcome. call_plugin builds a "plugin:name|command" invoke
 * whose resolver stores the reply in the CallOutcome it returns. The reply is therefore present
 * only if the plug-in answered during invoke.
 */
#pragma once
// A Runtime without a desktop for the plug-in tests: fixed windows, web views and monitors, and
// a record of every request to open something and every script sent to a page.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hull/acl.hpp"
#include "hull/plugin.hpp"
#include "hull/runtime.hpp"

namespace testing_support {

class FakeRuntime final : public hull::Runtime {
 public:
  struct Opened {
    std::string what;  // "url", "path" or "reveal"
    std::vector<std::string> targets;
    std::optional<std::string> program;
  };

  // Fixed facts: the name "tallvik" and the version "0.1.0".
  hull::AppFacts app_facts() const override { return {"tallvik", "0.1.0", "example.app", {}}; }

  void open_url(std::string url, std::optional<std::string> program, Done done) override {
    opened.push_back({"url", {std::move(url)}, std::move(program)});
    // done runs before this returns, always with the shared outcome.
    done(outcome);
  }
  void open_path(std::string path, std::optional<std::string> program, Done done) override {
    opened.push_back({"path", {std::move(path)}, std::move(program)});
    done(outcome);
  }
  void reveal_items(std::vector<std::string> paths, Done done) override {
    opened.push_back({"reveal", std::move(paths), {}});
    done(outcome);
  }
  hull::Result<std::string> directory(hull::BaseDirectory directory) const override {
    // Resource always fails. Other directories map to "/dir/" plus the enum's number; for example,
    // an enumerator with the value 3 gives "/dir/3".
    if (directory == hull::BaseDirectory::Resource) return hull::Error{"no resource folder"};
    return "/dir/" + std::to_string(static_cast<int>(directory));
  }
  std::string current_directory() const override { return "/cwd"; }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& w : windows) labels.push_back(w.label);
    return labels;
  }
  std::optional<hull::WindowInfo> window_info(std::string_view label) const override {
    for (const auto& w : windows) {
      if (w.label == label) return w;
    }
    return std::nullopt;
  }
  std::vector<hull::MonitorInfo> monitors() const override { return monitor_list; }
  std::optional<hull::MonitorInfo> primary_monitor() const override {
    if (monitor_list.empty()) return std::nullopt;
    return monitor_list.front();
  }
  std::optional<hull::MonitorInfo> current_monitor(std::string_view) const override {
    return primary_monitor();
  }
  std::optional<hull::PhysicalPosition> cursor_position() const override { return cursor; }
  // Flips maximized on the first window with the label and returns true; it returns false when no
  // window has that label.
  bool toggle_maximize(std::string_view label) override {
    for (auto& w : windows) {
      if (w.label == label) {
        w.maximized = !w.maximized;
        return true;
      }
    }
    return false;
  }
  std::vector<hull::WebviewInfo> webviews() const override {
    std::vector<hull::WebviewInfo> result;
    // Each window gets one web view with the same label, placed at (0, 0) and sized to the
    // window's inner size.
    for (const auto& w : windows) result.push_back({w.label, w.label, {0, 0}, w.inner_size});
    return result;
  }

  // Images: the bytes {'I', w, h, r, g, b, a} stand for a w x h picture of one colour.
  hull::Result<hull::RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const override {
    // Example: {'I', 2, 1, 255, 0, 0, 255} gives a 2 × 1 image of 8 bytes, each pixel 255, 0, 0,
    // 255.
    if (bytes.size() != 7 || bytes[0] != 'I') return hull::Error{"not an image"};
    std::vector<std::uint8_t> pixels;
    // The four colour bytes are appended once for each of the w × h pixels.
    for (int i = 0; i < bytes[1] * bytes[2]; ++i) pixels.insert(pixels.end(), &bytes[3], &bytes[7]);
    return hull::RgbaImage(std::move(pixels), bytes[1], bytes[2]);
  }
  hull::Result<hull::RgbaImage> load_image(const std::string& path) const override {
    // Only "/icon.png" loads, as a 1 × 1 image with the pixel 1, 2, 3, 4.
    if (path != "/icon.png") return hull::Error{"cannot read " + path};
    return hull::RgbaImage({1, 2, 3, 4}, 1, 1);
  }
  hull::Result<void> set_window_menu(std::string_view window,
                                     std::shared_ptr<hull::MenuNode> menu) override {
    // A later menu for the same window replaces the earlier one.
    window_menus[std::string(window)] = std::move(menu);
    return {};
  }
  hull::Result<void> popup_menu(std::string_view window, std::shared_ptr<hull::MenuNode> menu,
                                std::optional<std::pair<double, double>> at) override {
    popups.push_back({std::string(window), std::move(menu), at});
    return {};
  }
  void menus_changed() override { ++menu_changes; }
  hull::Result<void> update_tray(const hull::TrayIcon& tray) override {
    // When tray_outcome holds an error, every tray update reports it and stores nothing. Otherwise
    // the icon replaces any earlier one with the same id.
    if (!tray_outcome) return tray_outcome;
    trays[tray.id] = tray;
    return {};
  }
  void remove_tray(std::string_view id) override { trays.erase(std::string(id)); }

  struct Popup {
    std::string window;
    std::shared_ptr<hull::MenuNode> menu;
    std::optional<std::pair<double, double>> at;
  };
  std::map<std::string, std::shared_ptr<hull::MenuNode>> window_menus;
  std::vector<Popup> popups;
  int menu_changes = 0;
  std::map<std::string, hull::TrayIcon> trays;
  // Default-constructed, which is the same value as the return {} used for success above.
  hull::Result<void> tray_outcome;  // what showing a tray icon reports

  std::vector<hull::WindowInfo> windows;
  std::vector<hull::MonitorInfo> monitor_list;
  std::optional<hull::PhysicalPosition> cursor;
  hull::Result<void> outcome;  // what every open request reports
  std::vector<Opened> opened;
  std::vector<std::pair<std::string, std::string>> scripts;  // (web view, script)

 protected:
  void evaluate_script(std::string_view webview, const std::string& script) override {
    // Records each script with its web view label, in the order they are sent.
    scripts.emplace_back(webview, script);
  }
};

// One plug-in call as the shell makes it, with what came back.
struct CallOutcome {
  // What plugin.invoke returned: whether the plug-in took the command.
  bool handled = false;
  std::optional<hull::InvokeReply> reply;
  // True only when a reply came and that reply reports success.
  bool ok() const { return reply && reply->ok; }
  nlohmann::json value() const {
    // Returns a marker string when no reply came, binary bodies as JSON binary, and anything else
    // as the JSON body.
    if (!reply) return nlohmann::json("<no answer>");
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply->body)) {
      return nlohmann::json::binary(*bytes);
    }
    return std::get<nlohmann::json>(reply->body);
  }
};

inline CallOutcome call_plugin(hull::Plugin& plugin, hull::Runtime& runtime,
                               std::string_view command, hull::InvokeBody args,
                               const std::vector<const hull::Scope*>& scopes = {},
                               std::string_view window = "main") {
  CallOutcome outcome;
  // The command is "plugin:" + name + "|" + command; for example, a plug-in named "p" with command
  // "c" gives "plugin:p|c". The resolver captures outcome by reference, so only a reply given
  // during plugin.invoke is seen.
  hull::Invoke invoke{
      "plugin:" + std::string(plugin.name()) + "|" + std::string(command),
      std::move(args),
      hull::InvokeResolver([&outcome](hull::InvokeReply r) { outcome.reply = std::move(r); }),
      {}};
  // The window label fills both of the last two places.
  hull::PluginCall call{command, invoke, runtime, scopes, window, window};
  outcome.handled = plugin.invoke(call);
  return outcome;
}

}  // namespace testing_support
