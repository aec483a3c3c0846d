// The portable side of images, accelerators and menus.

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "hull/ui.hpp"

namespace hull {
namespace {

// Case folding works byte by byte, so only single-byte letters change. The cast to unsigned char
// keeps bytes above 127 valid for tolower.
std::string lower(std::string_view text) {
  std::string result(text);
  for (auto& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The result views the caller's text without copying, so it must not outlive that text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// One recognised key: the spelling an Accelerator stores and the lower-case words that map to it.
struct NamedKey {
  std::string_view name;     // canonical
  std::string_view aliases;  // lower case, separated by spaces
};

// key_name checks this table only after the letter, digit and F-key rules fail. Symbols such as
// "+" are listed as aliases, so both "plus" and "+" give "Plus".
constexpr NamedKey kNamedKeys[] = {
    {"Enter", "enter return"},
    {"Escape", "escape esc"},
    {"Space", "space"},
    {"Tab", "tab"},
    {"Backspace", "backspace"},
    {"Delete", "delete del"},
    {"Insert", "insert ins"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pageup"},
    {"PageDown", "pagedown"},
    {"Up", "up arrowup"},
    {"Down", "down arrowdown"},
    {"Left", "left arrowleft"},
    {"Right", "right arrowright"},
    {"Plus", "plus +"},
    {"Minus", "minus -"},
    {"Equal", "equal ="},
    {"Comma", "comma ,"},
    {"Period", "period ."},
    {"Slash", "slash /"},
    {"Backslash", "backslash \\"},
    {"Semicolon", "semicolon ;"},
    {"Quote", "quote '"},
    {"Backquote", "backquote `"},
    {"BracketLeft", "bracketleft ["},
    {"BracketRight", "bracketright ]"},
};

// Each alias must match the word as a whole, so "up" matches "up arrowup" while "arrow" matches
// nothing.
bool has_alias(std::string_view aliases, std::string_view word) {
  while (!aliases.empty()) {
    const auto space = aliases.find(' ');
    if (aliases.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    aliases.remove_prefix(space + 1);
  }
  return false;
}

// Gives the canonical key name, or nullopt, ignoring case. For example "s", "KeyS" and "keys" give
// "S", "digit5" gives "5", and "esc" gives "Escape".
std::optional<std::string> key_name(std::string_view token) {
  const std::string word = lower(token);
  if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))));
  }
  // "KeyS" and "Digit5", as the page's keyboard events name keys.
  if (word.size() == 4 && word.starts_with("key") &&
      std::isalpha(static_cast<unsigned char>(word[3]))) {
    return key_name(word.substr(3));
  }
  if (word.size() == 6 && word.starts_with("digit") &&
      std::isdigit(static_cast<unsigned char>(word[5]))) {
    return key_name(word.substr(5));
  }
  // A lone "f" was already taken above as the letter F. Here "f12" gives 12 and then "F12". "f0",
  // "f25", "f05" and "f1x" give nullopt and never reach the named keys.
  if (word.size() >= 2 && word.size() <= 3 && word[0] == 'f') {
    int number = 0;
    for (char c : word.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24 && word[1] != '0') return "F" + std::to_string(number);
    return std::nullopt;
  }
  for (const auto& key : kNamedKeys) {
    if (has_alias(key.aliases, word)) return std::string(key.name);
  }
  return std::nullopt;
}

// Both predefined_item and predefined_name walk this one table. The lookup by name is exact and
// case-sensitive.
constexpr std::pair<PredefinedItem, std::string_view> kPredefined[] = {
    {PredefinedItem::Separator, "Separator"},
    {PredefinedItem::Copy, "Copy"},
    {PredefinedItem::Cut, "Cut"},
    {PredefinedItem::Paste, "Paste"},
    {PredefinedItem::SelectAll, "SelectAll"},
    {PredefinedItem::Undo, "Undo"},
    {PredefinedItem::Redo, "Redo"},
    {PredefinedItem::Minimize, "Minimize"},
    {PredefinedItem::Maximize, "Maximize"},
    {PredefinedItem::Fullscreen, "Fullscreen"},
    {PredefinedItem::Hide, "Hide"},
    {PredefinedItem::HideOthers, "HideOthers"},
    {PredefinedItem::ShowAll, "ShowAll"},
    {PredefinedItem::CloseWindow, "CloseWindow"},
    {PredefinedItem::Quit, "Quit"},
    {PredefinedItem::About, "About"},
    {PredefinedItem::Services, "Services"},
};

// The Normal kind is spelled "MenuItem" in descriptions.
constexpr std::pair<MenuKind, std::string_view> kKinds[] = {
    {MenuKind::Menu, "Menu"},       {MenuKind::Submenu, "Submenu"},
    {MenuKind::Normal, "MenuItem"}, {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},       {MenuKind::Predefined, "Predefined"},
};

}  // namespace

Result<RgbaImage> RgbaImage::make(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t height) {
  if (width == 0 || height == 0) {
    return Error{"an image needs a width and a height above 0, not " + std::to_string(width) +
                 " x " + std::to_string(height)};
  }
  // This is computed in 64 bits so the product cannot wrap 32 bits. A 2 x 3 image must be exactly
  // 24 bytes.
  const auto expected = std::uint64_t{width} * height * 4;
  if (pixels.size() != expected) {
    return Error{"the RGBA data of a " + std::to_string(width) + " x " + std::to_string(height) +
                 " image must be " + std::to_string(expected) + " bytes long, not " +
                 std::to_string(pixels.size())};
  }
  return RgbaImage(std::move(pixels), width, height);
}

// Packs decoder rows, which may be padded out to the stride, into tight RGBA. Pixels with 3
// channels get an opaque alpha of 0xff.
Result<RgbaImage> rgba_from_rows(std::span<const std::uint8_t> data, std::uint32_t width,
                                 std::uint32_t height, std::size_t stride, int channels) {
  if (channels != 3 && channels != 4) {
    return Error{"images with " + std::to_string(channels) + " channels are not supported"};
  }
  // Take width 2, 3 channels, stride 8 and height 3. A row is 6 bytes, so the data needs at least
  // 8 x 2 + 6 = 22 bytes, with no padding required after the last row.
  const std::size_t row = std::size_t{width} * static_cast<std::size_t>(channels);
  // The last row may stop short of the stride, as decoders allocate it.
  if (width == 0 || height == 0 || stride < row ||
      data.size() < stride * (std::size_t{height} - 1) + row) {
    return Error{"the decoded image is incomplete"};
  }
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* source = data.data() + stride * y;
    for (std::uint32_t x = 0; x < width; ++x, source += channels) {
      rgba.insert(rgba.end(), source, source + 3);
      rgba.push_back(channels == 4 ? source[3] : 0xff);
    }
  }
  return RgbaImage(std::move(rgba), width, height);
}

// Every token but the last must be a modifier, and the last must be a key. Modifiers are ORed
// together, so their order and any repeats do not matter, and "cmd" and "cmdorctrl" both map to
// Control.
Result<Accelerator> Accelerator::parse(std::string_view text) {
  const auto fail = [&](std::string_view why) {
    return Error{"invalid accelerator \"" + std::string(text) + "\": " + std::string(why)};
  };
  Accelerator result;
  std::vector<std::string_view> tokens;
  std::string_view rest = text;
  while (true) {
    // "Ctrl++" names the plus key: a "+" right after a separator is a token of its own.
    std::size_t plus = rest.find('+', rest.starts_with('+') ? 1 : 0);
    // Take "Ctrl++". The first search stops at 4 and gives "Ctrl", leaving "+" as the rest. The
    // next search starts at 1, finds nothing, and "+" becomes the last token. A trailing "+", as
    // in "Ctrl+", leaves an empty token that is rejected below.
    tokens.push_back(trim(rest.substr(0, plus)));
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string word = lower(tokens[i]);
    if (word.empty()) return fail("an empty part between \"+\" signs");
    const bool last = i + 1 == tokens.size();
    unsigned modifier = 0;
    if (word == "cmdorctrl" || word == "commandorcontrol" || word == "cmd" || word == "command" ||
        word == "ctrl" || word == "control") {
      modifier = Control;
    } else if (word == "shift") {
      modifier = Shift;
    } else if (word == "alt" || word == "option") {
      modifier = Alt;
    } else if (word == "super" || word == "meta") {
      modifier = Super;
    }
    // A modifier word in the last place falls through to key_name, which rejects "Ctrl" on its own
    // as not a key.
    if (modifier != 0 && !last) {
      result.modifiers |= modifier;
      continue;
    }
    if (!last) return fail("\"" + std::string(tokens[i]) + "\" is not a modifier");
    const auto key = key_name(tokens[i]);
    if (!key) return fail("\"" + std::string(tokens[i]) + "\" is not a key");
    result.key = *key;
  }
  return result;
}

// Modifiers are always written in the order Ctrl, Shift, Alt, Super, so "shift+cmd+s" parses and
// prints back as "Ctrl+Shift+S".
std::string Accelerator::to_string() const {
  std::string text;
  if (modifiers & Control) text += "Ctrl+";
  if (modifiers & Shift) text += "Shift+";
  if (modifiers & Alt) text += "Alt+";
  if (modifiers & Super) text += "Super+";
  return text + key;
}

std::optional<PredefinedItem> predefined_item(std::string_view name) {
  for (const auto& [item, text] : kPredefined) {
    if (text == name) return item;
  }
  return std::nullopt;
}

// Gives an empty view for a value that is not in the table.
std::string_view predefined_name(PredefinedItem item) {
  for (const auto& [known, text] : kPredefined) {
    if (known == item) return text;
  }
  return {};
}

// Gives the label shown to users rather than the identifier. Fullscreen shows as "Toggle Full
// Screen", and a separator has no text.
std::string_view predefined_text(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Separator:
      return "";
    case PredefinedItem::Copy:
      return "Copy";
    case PredefinedItem::Cut:
      return "Cut";
    case PredefinedItem::Paste:
      return "Paste";
    case PredefinedItem::SelectAll:
      return "Select All";
    case PredefinedItem::Undo:
      return "Undo";
    case PredefinedItem::Redo:
      return "Redo";
    case PredefinedItem::Minimize:
      return "Minimize";
    case PredefinedItem::Maximize:
      return "Maximize";
    case PredefinedItem::Fullscreen:
      return "Toggle Full Screen";
    case PredefinedItem::Hide:
      return "Hide";
    case PredefinedItem::HideOthers:
      return "Hide Others";
    case PredefinedItem::ShowAll:
      return "Show All";
    case PredefinedItem::CloseWindow:
      return "Close Window";
    case PredefinedItem::Quit:
      return "Quit";
    case PredefinedItem::About:
      return "About";
    case PredefinedItem::Services:
      return "Services";
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast.
  return "";
}

std::optional<MenuKind> menu_kind(std::string_view name) {
  for (const auto& [kind, text] : kKinds) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string_view menu_kind_name(MenuKind kind) {
  for (const auto& [known, text] : kKinds) {
    if (known == kind) return text;
  }
  return {};
}

// The list stays unchanged on any error. The item must not be a top-level Menu, nor this node or
// one of its ancestors, since that would make the tree a cycle. A position equal to the item count
// appends.
Result<void> MenuNode::insert(std::size_t position, std::shared_ptr<MenuNode> item) {
  if (!holds_items()) return Error{"the menu item " + id + " holds no items"};
  if (!item) return Error{"there is no item to add"};
  if (item->kind == MenuKind::Menu) {
    return Error{"the menu " + item->id + " cannot be an item; wrap its items in a submenu"};
  }
  if (item.get() == this || item->contains(this)) {
    return Error{"the submenu " + item->id + " cannot be put inside itself"};
  }
  if (position > items.size()) {
    return Error{"position " + std::to_string(position) + " is past the end of the menu " + id +
                 ", which has " + std::to_string(items.size()) + " items"};
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  return {};
}

// Searches depth first through descendants only, without checking this node's own id. The first
// child's whole subtree is searched before the second child, so with duplicate ids the first one
// met wins.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
  for (const auto& item : items) {
    if (item->id == wanted) return item;
    if (auto below = item->find(wanted)) return below;
  }
  return nullptr;
}

// True when node is any descendant; the node itself does not count.
bool MenuNode::contains(const MenuNode* node) const {
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& item) { return item.get() == node || item->contains(node); });
}

}  // namespace hull

namespace hull {
namespace {

Error no_resource(std::string_view window, std::uint32_t id) {
  return Error{"there is no resource with the id " + std::to_string(id) + " in the window " +
               std::string(window) + " (it was never made there, or it was closed)"};
}

}  // namespace

// Creates the window's map on first use. Ids come from one counter shared by all windows, so ids
// from two windows never coincide while the counter has not wrapped.
std::uint32_t ResourceTable::add(std::string_view window, std::shared_ptr<Resource> resource) {
  auto slot = windows_.find(window);
  if (slot == windows_.end())
    slot = windows_.emplace(std::string(window), decltype(slot->second){}).first;
  const std::uint32_t id = next_id_++;
  slot->second.emplace(id, std::move(resource));
  return id;
}

// Matches the shared_ptr by pointer, not by value. If nothing matches, the resource is added, so
// repeated calls in one window return one id, while a second window gives it a different id.
std::uint32_t ResourceTable::id_of(std::string_view window,
                                   const std::shared_ptr<Resource>& resource) {
  if (const auto slot = windows_.find(window); slot != windows_.end()) {
    for (const auto& [id, held] : slot->second) {
      if (held == resource) return id;
    }
  }
  return add(window, resource);
}

Result<std::shared_ptr<Resource>> ResourceTable::get(std::string_view window,
                                                     std::uint32_t id) const {
  const auto slot = windows_.find(window);
  if (slot == windows_.end()) return no_resource(window, id);
  const auto found = slot->second.find(id);
  if (found == slot->second.end()) return no_resource(window, id);
  return found->second;
}

Result<void> ResourceTable::close(std::string_view window, std::uint32_t id) {
  const auto slot = windows_.find(window);
  // erase returns the number of entries removed, so 0 means the id was not in that window.
  if (slot == windows_.end() || !slot->second.erase(id)) return no_resource(window, id);
  return {};
}

// Drops every resource of the window at once; an unknown window is ignored.
void ResourceTable::forget_window(std::string_view window) {
  if (const auto slot = windows_.find(window); slot != windows_.end()) windows_.erase(slot);
}

// Sums the counts over all windows, so the cost grows with the number of windows.
std::size_t ResourceTable::size() const {
  std::size_t count = 0;
  for (const auto& [window, resources] : windows_) count += resources.size();
  return count;
}

}  // namespace hull
