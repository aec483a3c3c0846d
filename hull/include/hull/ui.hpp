#pragma once
// What pages build for the desktop around their window: images, menus (a window's menu bar,
// pop-up menus, the tray icon's menu) and tray icons. The shell keeps these models; a back end
// only draws them and reports what the user did with them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hull/result.hpp"

namespace hull {

// Anything a page holds by resource id. The resource table keeps one reference per id; whatever
// shows the resource (a menu bar, a tray icon) keeps its own, so closing an id hides nothing.
class Resource {
 public:
  virtual ~Resource() = default;
};

// Each window's page holds its resources by id (a whole number from 1 up, never reused in a
// run). A page that goes away takes its resources with it.
class ResourceTable {
 public:
  std::uint32_t add(std::string_view window, std::shared_ptr<Resource> resource);
  // The id `resource` already has in that window, or a new one.
  std::uint32_t id_of(std::string_view window, const std::shared_ptr<Resource>& resource);
  Result<std::shared_ptr<Resource>> get(std::string_view window, std::uint32_t id) const;
  template <class T>
  Result<std::shared_ptr<T>> get_as(std::string_view window, std::uint32_t id,
                                    std::string_view what) const {
    auto found = get(window, id);
    if (!found) return found.error();
    auto typed = std::dynamic_pointer_cast<T>(found.value());
    if (!typed) {
      return Error{"the resource " + std::to_string(id) + " is not " + std::string(what)};
    }
    return typed;
  }
  // Drops the id; the resource lives on while something else holds it.
  Result<void> close(std::string_view window, std::uint32_t id);
  void forget_window(std::string_view window);
  std::size_t size() const;

 private:
  std::map<std::string, std::map<std::uint32_t, std::shared_ptr<Resource>>, std::less<>> windows_;
  std::uint32_t next_id_ = 1;
};

// Straight (not premultiplied) RGBA, rows top to bottom, no padding: width * height * 4 bytes.
struct RgbaImage final : Resource {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  RgbaImage() = default;
  RgbaImage(std::vector<std::uint8_t> pixels, std::uint32_t w, std::uint32_t h)
      : rgba(std::move(pixels)), width(w), height(h) {}
  // Checks that the pixels fill exactly a non-empty width x height.
  static Result<RgbaImage> make(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height);
};

// Rows of `channels` (3 = RGB, 4 = RGBA) bytes per pixel, each row `stride` bytes apart, as
// decoders hand them out, turned into tight RGBA; a missing alpha is opaque.
Result<RgbaImage> rgba_from_rows(std::span<const std::uint8_t> data, std::uint32_t width,
                                 std::uint32_t height, std::size_t stride, int channels);

// A key combination in a portable form, e.g. "CmdOrCtrl+Shift+S" -> {Control | Shift, "S"}.
struct Accelerator {
  enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };
  unsigned modifiers = 0;
  // One upper-case letter, one digit, "F1" ... "F24", or one of the named keys: "Enter",
  // "Escape", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
  // "PageDown", "Up", "Down", "Left", "Right", "Plus", "Minus", "Equal", "Comma", "Period",
  // "Slash", "Backslash", "Semicolon", "Quote", "Backquote", "BracketLeft", "BracketRight".
  std::string key;

  // Modifiers and the key joined by "+"; case does not matter. "CmdOrCtrl", "CommandOrControl",
  // "Cmd", "Command", "Ctrl" and "Control" are Control here; "Option" is Alt; "Meta" and
  // "Super" are Super. Exactly one key, last.
  static Result<Accelerator> parse(std::string_view text);
  std::string to_string() const;  // "Ctrl+Shift+S"
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Standard items whose action the desktop itself carries out.
enum class PredefinedItem {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
};
std::optional<PredefinedItem> predefined_item(std::string_view name);  // "Copy", "SelectAll" ...
std::string_view predefined_name(PredefinedItem item);
// The label an item shows when the page gave none.
std::string_view predefined_text(PredefinedItem item);

enum class MenuKind { Menu, Submenu, Normal, Check, Icon, Predefined };
std::optional<MenuKind> menu_kind(std::string_view name);  // "Menu", "Submenu", "MenuItem" ...
std::string_view menu_kind_name(MenuKind kind);

// One node of a menu: the menu itself (the root, which holds items only), a submenu, or an item.
// Items are shared: one item may sit in several menus, and every menu shows its changes.
struct MenuNode final : Resource {
  MenuKind kind = MenuKind::Normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;  // Check items
  std::optional<Accelerator> accelerator;
  std::optional<RgbaImage> icon;                          // Icon items and submenus
  PredefinedItem predefined = PredefinedItem::Separator;  // Predefined items
  std::vector<std::shared_ptr<MenuNode>> items;           // Menu and Submenu

  bool holds_items() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
  // Puts `item` at `position` (0 ... items.size()). Refuses a root menu as an item, an item
  // that would end up inside itself, and nodes that hold no items.
  Result<void> insert(std::size_t position, std::shared_ptr<MenuNode> item);
  // The node with that id here or below, depth first; null when there is none.
  std::shared_ptr<MenuNode> find(std::string_view id) const;
  bool contains(const MenuNode* node) const;  // here or below
};

// The shell's answer to "the user chose this item": check items flip, and the item's id goes to
// the page as the event below.
inline constexpr std::string_view kMenuEvent = "hull://menu";
inline constexpr std::string_view kTrayEvent = "hull://tray";
using MenuActivated = std::function<void(const std::shared_ptr<MenuNode>& item)>;

// What the user did to a tray icon, as far as the desktop reports it.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Leave, Move, Scroll };
  Kind kind = Kind::Click;
  std::string button = "Left";  // "Left", "Right", "Middle"
  double x = 0;                 // physical screen position, where known
  double y = 0;
  int delta = 0;          // Scroll: steps, positive down or right
  std::string direction;  // Scroll: "Up", "Down", "Left", "Right"
};

struct TrayIcon final : Resource {
  std::string id;
  std::optional<RgbaImage> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::shared_ptr<MenuNode> menu;
  bool visible = true;
  bool icon_as_template = false;
  bool show_menu_on_left_click = true;
  std::optional<std::string> temp_dir;  // where the desktop may need icon files written
};

}  // namespace hull
