// The "image", "menu", "tray" and "resources" plug-ins. Pages hold what these make by resource
// id in their window's resource table: images as RGBA, menu nodes, tray icons. The desktop only
// draws the models, through the Runtime; every rule about them lives here.

#include <atomic>

#include "builtin.hpp"
#include "hull/runtime.hpp"
#include "path_ops.hpp"
#include "runtime_json.hpp"

namespace hull::builtin {
namespace {

using nlohmann::json;

// ---- shared helpers ---------------------------------------------------------------------------

struct UiState {
  // Counters for generated ids. Each use takes the current value and then increments it, so the
  // first unnamed menu node gets "hull-menu-1" and the next gets "hull-menu-2". Menu nodes made by
  // MenuBuilder and by default_menu share next_menu_id.
  std::uint64_t next_menu_id = 1;
  std::uint64_t next_tray_id = 1;
  // Tray icons by id. The "new", "get_by_id" and "remove_by_id" commands use this map for
  // duplicate checks and lookups. The transparent std::less<> lets find take any string-like key.
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> trays;
};

// Resource tables are kept per window, and this label selects the table that belongs to the
// calling window.
std::string_view window_of(const PluginCall& call) { return call.window_label; }

template <class T>
Result<std::shared_ptr<T>> resource_arg(PluginCall& call, const PluginArgs& args,
                                        std::string_view key, std::string_view what) {
  // The resource id is read first, then looked up in the caller's table as type T; `what` names
  // the expected kind in the lookup's message. A failed lookup is reported as an error on `key`,
  // so the page sees which argument was wrong.
  auto rid = args.id(key);
  if (!rid) return rid.error();
  auto found = call.runtime.resources().get_as<T>(window_of(call), rid.value(), what);
  if (!found) return args.error(key, found.error().message);
  return found;
}

// An answer made of bytes: the page receives them as an ArrayBuffer.
Answer bytes_answer(std::vector<std::uint8_t> bytes) { return json::binary(std::move(bytes)); }

Result<RgbaImage> image_from_bytes(PluginCall& call, const PluginArgs& args, std::string_view key,
                                   std::vector<std::uint8_t> bytes) {
  // An empty byte list is rejected before the decoder runs, so decode_image never receives zero
  // bytes.
  if (bytes.empty()) return args.error(key, "there are no image bytes to decode");
  auto image = call.runtime.decode_image(bytes);
  if (!image) return args.error(key, image.error().message);
  return image;
}

// An icon argument: an image's resource id, or the bytes of a PNG, JPEG or ICO file. Absent or
// null: no icon.
Result<std::optional<RgbaImage>> icon_arg(PluginCall& call, const PluginArgs& args,
                                          std::string_view key) {
  const json* value = args.find(key);
  if (!value) {
    // A body that was no JSON at all is still an argument error, not "no icon".
    auto checked = args.value(key);
    // When the key is absent, this check only fails on a body that cannot be read; otherwise the
    // answer is "no icon".
    if (!checked) return checked.error();
    return std::optional<RgbaImage>();
  }
  // A number is taken as an image's resource id. The stored image is copied into the optional, so
  // the icon does not share storage with that resource.
  if (value->is_number()) {
    auto image = resource_arg<RgbaImage>(call, args, key, "an image");
    if (!image) return image.error();
    return std::optional<RgbaImage>(*image.value());
  }
  // An array is read as raw file bytes and decoded. Decode errors are reported on `key`.
  if (value->is_array()) {
    auto bytes = args.bytes(key);
    if (!bytes) return bytes.error();
    auto image = image_from_bytes(call, args, key, std::move(bytes).value());
    if (!image) return image.error();
    return std::optional<RgbaImage>(std::move(image).value());
  }
  return args.error(key, "invalid type: " + describe_value(*value) +
                             ", expected an image's resource id or image bytes");
}

// ---- images ---------------------------------------------------------------------------------

std::uint32_t keep(PluginCall& call, std::shared_ptr<Resource> resource) {
  // Adds the resource to the calling window's table and returns the new resource id that the page
  // will use.
  return call.runtime.resources().add(window_of(call), std::move(resource));
}

HandlerTable image_handlers() {
  HandlerTable table;
  // "new" takes ready RGBA pixels. RgbaImage::make checks the bytes against width and height, and
  // its errors are attributed to `rgba`.
  table.emplace("new", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto rgba = args.bytes("rgba");
    if (!rgba) return rgba.error();
    auto width = args.id("width");
    if (!width) return width.error();
    auto height = args.id("height");
    if (!height) return height.error();
    auto image = RgbaImage::make(std::move(rgba).value(), width.value(), height.value());
    if (!image) return args.error("rgba", image.error().message);
    return json(keep(call, std::make_shared<RgbaImage>(std::move(image).value())));
  });
  table.emplace("from_bytes", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto bytes = args.bytes("bytes");
    if (!bytes) return bytes.error();
    auto image = image_from_bytes(call, args, "bytes", std::move(bytes).value());
    if (!image) return image.error();
    return json(keep(call, std::make_shared<RgbaImage>(std::move(image).value())));
  });
  table.emplace("from_path", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto path = args.string("path");
    if (!path) return path.error();
    // The runtime loads and decodes the file, and any failure is reported on `path`.
    auto image = call.runtime.load_image(path.value());
    if (!image) return args.error("path", image.error().message);
    return json(keep(call, std::make_shared<RgbaImage>(std::move(image).value())));
  });
  table.emplace("rgba", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto image = resource_arg<RgbaImage>(call, args, "rid", "an image");
    if (!image) return image.error();
    // Answers a copy of the pixel bytes, which reach the page as an ArrayBuffer.
    return bytes_answer(image.value()->rgba);
  });
  table.emplace("size", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto image = resource_arg<RgbaImage>(call, args, "rid", "an image");
    if (!image) return image.error();
    return to_json(PhysicalSize{image.value()->width, image.value()->height});
  });
  return table;
}

// ---- menus ----------------------------------------------------------------------------------

// [rid, kind, id]: how a page learns about a node it did not make itself.
json node_handle(PluginCall& call, const std::shared_ptr<MenuNode>& node) {
  // id_of also gives an id to a node that is not yet in the caller's table, so nested nodes the
  // page never made still get a handle here.
  return json::array({call.runtime.resources().id_of(window_of(call), node),
                      menu_kind_name(node->kind), node->id});
}

// Turns the page's JSON options into MenuNode trees for a single handler call. It borrows the
// call, the arguments and the shared state by reference, so it must not outlive the handler. Every
// error it returns is reported on the key the caller passes in.
class MenuBuilder {
 public:
  MenuBuilder(PluginCall& call, const PluginArgs& args, UiState& state)
      : call_(call), args_(args), state_(state) {}

  // A node from its options: {id, text, enabled, checked, accelerator, icon, item, items}.
  Result<std::shared_ptr<MenuNode>> make(MenuKind kind, const json& options, std::string_view key) {
    // Null options are accepted and read as an empty map, which gives a node with all defaults.
    if (!options.is_null() && !options.is_object()) {
      return args_.error(key, "invalid type: " + describe_value(options) + ", expected a map");
    }
    const json empty = json::object();
    const json& o = options.is_object() ? options : empty;
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    if (auto id = text_field(o, "id", key); !id) {
      return id.error();
    } else {
      // Only a node without an `id` uses up a counter value. A given id is kept as it is, even if
      // another node already has it.
      node->id = id.value().value_or("hull-menu-" + std::to_string(state_.next_menu_id++));
    }
    if (auto text = text_field(o, "text", key); !text) {
      return text.error();
    } else {
      node->text = text.value().value_or("");
    }
    if (auto enabled = flag_field(o, "enabled", key); !enabled) {
      return enabled.error();
    } else {
      // The defaults are enabled = true and checked = false; a null value counts as absent.
      node->enabled = enabled.value().value_or(true);
    }
    if (auto checked = flag_field(o, "checked", key); !checked) {
      return checked.error();
    } else {
      node->checked = checked.value().value_or(false);
    }
    if (auto accelerator = text_field(o, "accelerator", key); !accelerator) {
      return accelerator.error();
    } else if (accelerator.value()) {
      // The accelerator text has to parse; a parse failure is reported on `key`, and a missing
      // accelerator leaves the field unset.
      auto parsed = Accelerator::parse(*accelerator.value());
      if (!parsed) return args_.error(key, parsed.error().message);
      node->accelerator = std::move(parsed).value();
    }
    // A null icon is treated the same as no icon, and icon_value is only called with a non-null
    // value.
    if (o.contains("icon") && !o["icon"].is_null()) {
      auto icon = icon_value(o["icon"], key);
      if (!icon) return icon.error();
      node->icon = std::move(icon).value();
    }
    // A predefined node needs `item`. When its text is empty, the text comes from predefined_text,
    // so for example {"item": "Copy"} gets the Copy item's own label.
    if (kind == MenuKind::Predefined) {
      const json item = o.contains("item") ? o["item"] : json();
      // "Copy", or {"About": {...}}: the name is what counts.
      const json name = item.is_object() && item.size() == 1 ? json(item.begin().key()) : item;
      const auto predefined =
          name.is_string() ? predefined_item(name.get<std::string>()) : std::nullopt;
      if (!predefined) {
        return args_.error(key, "unknown predefined item " + item.dump());
      }
      node->predefined = *predefined;
      if (node->text.empty()) node->text = predefined_text(*predefined);
    }
    if (o.contains("items") && !o["items"].is_null()) {
      // Only kinds for which holds_items() is true may take `items`; for any other kind the option
      // is an error.
      if (!node->holds_items()) {
        return args_.error(key, "a " + std::string(menu_kind_name(kind)) + " holds no items");
      }
      auto items = item_list(o["items"], key);
      if (!items) return items.error();
      for (auto& item : items.value()) {
        // Items are appended one at a time at the current end, and insert may refuse an item. Its
        // message is reported on `key`.
        if (auto added = node->insert(node->items.size(), std::move(item)); !added) {
          return args_.error(key, added.error().message);
        }
      }
    }
    return node;
  }

  // Items given as resource ids ([rid, kind] or rid) of nodes made before, or as the options of
  // new ones ({kind, ...}; kind "MenuItem" when absent, "Predefined" when `item` is given).
  Result<std::vector<std::shared_ptr<MenuNode>>> item_list(const json& list, std::string_view key) {
    // A lone [rid, kind] pair is one item and not a list of two, and any value that is not an
    // array is wrapped as a list of one. For example, [5, "Submenu"] gives one item with rid 5,
    // while [5, 6] gives two items.
    const json items =
        list.is_array() && !(list.size() == 2 && list[0].is_number() && list[1].is_string())
            ? list
            : json::array({list});
    std::vector<std::shared_ptr<MenuNode>> result;
    for (const auto& entry : items) {
      auto node = item(entry, key);
      if (!node) return node.error();
      result.push_back(std::move(node).value());
    }
    return result;
  }

 private:
  // Resolves one entry: a resource id, or [rid, ...] with the rest ignored, points to an existing
  // node. A map makes a new node.
  Result<std::shared_ptr<MenuNode>> item(const json& entry, std::string_view key) {
    json rid;
    if (entry.is_number()) rid = entry;
    if (entry.is_array() && !entry.empty() && entry[0].is_number()) rid = entry[0];
    if (!rid.is_null()) {
      // The id must be an unsigned integer no larger than UINT32_MAX. Negative numbers, fractions
      // and anything above 4294967295 are rejected before the lookup.
      if (!rid.is_number_unsigned() || rid.get<std::uint64_t>() > UINT32_MAX) {
        return args_.error(key, "invalid value: " + describe_value(rid) + ", expected a u32");
      }
      auto found = call_.runtime.resources().get_as<MenuNode>(
          window_of(call_), rid.get<std::uint32_t>(), "a menu item");
      if (!found) return args_.error(key, found.error().message);
      return found;
    }
    if (!entry.is_object()) {
      return args_.error(key, "invalid type: " + describe_value(entry) +
                                  ", expected a menu item's resource id or its options");
    }
    // Kind inference: an explicit `kind` wins. Otherwise the first of `items` → Submenu, `checked`
    // → Check, `icon` → Icon overrides the start value, which is Predefined when `item` is present
    // and Normal otherwise. So {"item": "Copy", "checked": true} becomes a Check item.
    MenuKind kind = entry.contains("item") ? MenuKind::Predefined : MenuKind::Normal;
    if (entry.contains("kind")) {
      const auto named =
          entry["kind"].is_string() ? menu_kind(entry["kind"].get<std::string>()) : std::nullopt;
      if (!named) return args_.error(key, "unknown kind of menu item " + entry["kind"].dump());
      kind = *named;
    } else if (entry.contains("items")) {
      kind = MenuKind::Submenu;
    } else if (entry.contains("checked")) {
      kind = MenuKind::Check;
    } else if (entry.contains("icon")) {
      kind = MenuKind::Icon;
    }
    auto node = make(kind, entry, key);
    if (!node) return node.error();
    // A new node gets its id in the table, so that the page can reach it with items() later.
    call_.runtime.resources().id_of(window_of(call_), node.value());
    return node;
  }

  // Absent or null gives an empty optional, so callers apply their own default. Any other type
  // that is not a string is an error naming the field.
  Result<std::optional<std::string>> text_field(const json& o, const char* name,
                                                std::string_view key) {
    if (!o.contains(name) || o[name].is_null()) return std::optional<std::string>();
    if (!o[name].is_string()) {
      return args_.error(key, "invalid type for `" + std::string(name) +
                                  "`: " + describe_value(o[name]) + ", expected a string");
    }
    return std::optional<std::string>(o[name].get<std::string>());
  }

  // Same contract as text_field, but for booleans.
  Result<std::optional<bool>> flag_field(const json& o, const char* name, std::string_view key) {
    if (!o.contains(name) || o[name].is_null()) return std::optional<bool>();
    if (!o[name].is_boolean()) {
      return args_.error(key, "invalid type for `" + std::string(name) +
                                  "`: " + describe_value(o[name]) + ", expected a boolean");
    }
    return std::optional<bool>(o[name].get<bool>());
  }

  // Wraps the value as {"icon": value} in a fresh body so that icon_arg's handling of resource ids
  // and bytes can be reused unchanged. Its errors are then reported on the outer `key`.
  Result<RgbaImage> icon_value(const json& value, std::string_view key) {
    json wrapper = {{"icon", value}};
    const InvokeBody body(wrapper);
    const PluginArgs icon_args(call_.command, body);
    auto icon = icon_arg(call_, icon_args, "icon");
    if (!icon) return args_.error(key, icon.error().message);
    return *icon.value();
  }

  PluginCall& call_;
  const PluginArgs& args_;
  UiState& state_;
};

Result<std::shared_ptr<MenuNode>> menu_arg(PluginCall& call, const PluginArgs& args) {
  return resource_arg<MenuNode>(call, args, "rid", "a menu or a menu item");
}

// Narrows menu_arg to nodes that can hold items, so that item-list commands never act on a leaf.
Result<std::shared_ptr<MenuNode>> holder_arg(PluginCall& call, const PluginArgs& args) {
  auto menu = menu_arg(call, args);
  if (!menu) return menu;
  if (!menu.value()->holds_items()) {
    return args.error("rid", "the menu item " + menu.value()->id + " holds no items");
  }
  return menu;
}

Result<std::size_t> position_arg(const PluginArgs& args) {
  auto position = args.id("position");
  if (!position) return position.error();
  // The position is read as a u32 and widened; whether it is in range is left to MenuNode::insert.
  return static_cast<std::size_t>(position.value());
}

// The menu a window shows: the window of the `window` argument, else the caller's.
Result<std::string> window_arg(PluginCall& call, const PluginArgs& args) {
  auto label = args.optional_string("window");
  if (!label) return label.error();
  // The window defaults to the caller's window. A label the runtime does not know is rejected, so
  // later window_info lookups on the result have a window to find.
  std::string window = label.value().value_or(std::string(call.window_label));
  if (!call.runtime.window_info(window)) {
    return args.error("window", "there is no window with the label " + window);
  }
  return window;
}

// One factory for append, prepend and insert. The start position is 0 for prepend and the current
// size for append, and an explicit `position` replaces it for insert.
Handler add_items(bool at_front, bool at_position, std::shared_ptr<UiState> state) {
  return [=](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto list = args.value("items");
    if (!list) return list.error();
    if (list.value().is_null()) return args.missing("items");
    MenuBuilder builder(call, args, *state);
    auto items = builder.item_list(list.value(), "items");
    if (!items) return items.error();
    // The size is taken after the items are resolved and before any insert, so append places the
    // new items after the existing ones.
    std::size_t position = at_front ? 0 : menu.value()->items.size();
    if (at_position) {
      auto wanted = position_arg(args);
      if (!wanted) return wanted.error();
      position = wanted.value();
    }
    for (auto& item : items.value()) {
      // The items keep their given order at consecutive positions: prepending [a, b] to [x] gives
      // [a, b, x].
      if (auto added = menu.value()->insert(position++, item); !added) {
        return args.error("items", added.error().message);
      }
    }
    // menus_changed runs only after every item was inserted, which tells the desktop to redraw.
    call.runtime.menus_changed();
    return json();
  };
}

template <class Read>
Handler on_node(Read read) {
  // Read-only accessors: they find the node by `rid` and hand it to `read` without changing
  // anything or notifying the desktop.
  return [read](PluginCall& call, const PluginArgs& args) -> Answer {
    auto node = menu_arg(call, args);
    if (!node) return node.error();
    return read(*node.value());
  };
}

// A setter of one field, with the page's argument under `key`.
template <class Value, class Read, class Write>
Handler set_node(std::string_view key, Read read, Write write) {
  // The key is copied into a std::string so that the stored handler does not keep a view of the
  // caller's text.
  return [key = std::string(key), read, write](PluginCall& call, const PluginArgs& args) -> Answer {
    auto node = menu_arg(call, args);
    if (!node) return node.error();
    auto value = read(args, key);
    if (!value) return value.error();
    // A refusal from `write` is reported on the argument key; only a successful write calls
    // menus_changed.
    if (auto done = write(*node.value(), std::move(value).value()); !done) {
      return args.error(key, done.error().message);
    }
    call.runtime.menus_changed();
    return json();
  };
}

// Builds a fresh File/Edit/View/Window menu bar on every call. Each node uses up a counter value
// for its id, and only the root is kept in the resource table by the caller.
std::shared_ptr<MenuNode> default_menu(UiState& state) {
  const auto node = [&](MenuKind kind, std::string text) {
    auto made = std::make_shared<MenuNode>();
    made->kind = kind;
    made->id = "hull-menu-" + std::to_string(state.next_menu_id++);
    made->text = std::move(text);
    return made;
  };
  const auto predefined = [&](PredefinedItem item) {
    auto made = node(MenuKind::Predefined, std::string(predefined_text(item)));
    made->predefined = item;
    return made;
  };
  auto menu = node(MenuKind::Menu, "");
  auto file = node(MenuKind::Submenu, "File");
  // CloseWindow appears both here and under Window as two separate nodes, and likewise the two
  // separators are distinct.
  file->items = {predefined(PredefinedItem::CloseWindow), predefined(PredefinedItem::Quit)};
  auto edit = node(MenuKind::Submenu, "Edit");
  edit->items = {predefined(PredefinedItem::Undo),      predefined(PredefinedItem::Redo),
                 predefined(PredefinedItem::Separator), predefined(PredefinedItem::Cut),
                 predefined(PredefinedItem::Copy),      predefined(PredefinedItem::Paste),
                 predefined(PredefinedItem::SelectAll)};
  auto view = node(MenuKind::Submenu, "View");
  view->items = {predefined(PredefinedItem::Fullscreen)};
  auto window = node(MenuKind::Submenu, "Window");
  window->items = {predefined(PredefinedItem::Minimize), predefined(PredefinedItem::Maximize),
                   predefined(PredefinedItem::Separator), predefined(PredefinedItem::CloseWindow)};
  menu->items = {file, edit, view, window};
  return menu;
}

HandlerTable menu_handlers(std::shared_ptr<UiState> state) {
  HandlerTable table;
  table.emplace("new", [state](PluginCall& call, const PluginArgs& args) -> Answer {
    auto kind_name = args.string("kind");
    if (!kind_name) return kind_name.error();
    const auto kind = menu_kind(kind_name.value());
    // The kind name must be one that menu_kind knows; `options` may be absent or null.
    if (!kind) return args.error("kind", "unknown kind of menu item \"" + kind_name.value() + "\"");
    auto options = args.value("options");
    if (!options) return options.error();
    MenuBuilder builder(call, args, *state);
    auto node = builder.make(*kind, options.value(), "options");
    if (!node) return node.error();
    // Answers [rid, id] so that the page has both the handle and the node's id.
    return json::array({keep(call, node.value()), node.value()->id});
  });
  table.emplace("create_default", [state](PluginCall& call, const PluginArgs&) -> Answer {
    auto menu = default_menu(*state);
    return json::array({keep(call, menu), menu->id});
  });
  table.emplace("append", add_items(false, false, state));
  table.emplace("prepend", add_items(true, false, state));
  table.emplace("insert", add_items(false, true, state));
  table.emplace("remove", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto item = args.value("item");
    if (!item) return item.error();
    const json& given = item.value();
    // For an [rid, kind] pair only the first element is taken as the resource id.
    const json rid = given.is_array() && !given.empty() ? given[0] : given;
    if (given.is_null()) return args.missing("item");
    if (!rid.is_number_unsigned() || rid.get<std::uint64_t>() > UINT32_MAX) {
      return args.error(
          "item", "invalid value: " + describe_value(rid) + ", expected a menu item's resource id");
    }
    auto node = call.runtime.resources().get_as<MenuNode>(window_of(call), rid.get<std::uint32_t>(),
                                                          "a menu item");
    if (!node) return args.error("item", node.error().message);
    auto& items = menu.value()->items;
    // Nodes are compared by pointer, so only a direct child that is this exact node is removed,
    // and only its first occurrence.
    const auto found = std::find(items.begin(), items.end(), node.value());
    if (found == items.end()) {
      return args.error(
          "item", "the menu " + menu.value()->id + " does not hold the item " + node.value()->id);
    }
    items.erase(found);
    call.runtime.menus_changed();
    return json();
  });
  table.emplace("remove_at", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto position = position_arg(args);
    if (!position) return position.error();
    auto& items = menu.value()->items;
    // Past the end: nothing to remove, and the page learns so from the null.
    if (position.value() >= items.size()) return json();
    // The pointer is copied before the erase so that the node stays alive and its handle can be
    // answered.
    auto removed = items[position.value()];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position.value()));
    call.runtime.menus_changed();
    return node_handle(call, removed);
  });
  table.emplace("items", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    json list = json::array();
    for (const auto& item : menu.value()->items) list.push_back(node_handle(call, item));
    return list;
  });
  table.emplace("get", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto id = args.string("id");
    if (!id) return id.error();
    const auto found = menu.value()->find(id.value());
    // An id with no match answers null rather than an error.
    return found ? node_handle(call, found) : json();
  });
  table.emplace("popup", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto window = window_arg(call, args);
    if (!window) return window.error();
    std::optional<std::pair<double, double>> at;
    if (const json* point = args.find("at")) {
      // {x, y} in logical pixels, or {x, y, type: "Physical"}.
      if (!point->is_object() || !point->contains("x") || !point->contains("y") ||
          !(*point)["x"].is_number() || !(*point)["y"].is_number()) {
        return args.error(
            "at", "invalid value: " + describe_value(*point) + ", expected a position {x, y}");
      }
      double x = (*point)["x"].get<double>();
      double y = (*point)["y"].get<double>();
      // Physical coordinates are divided by the window's scale factor to get logical ones: x = 300
      // at scale 1.5 becomes 200. window_arg has already checked that the window exists.
      if (point->value("type", "Logical") == "Physical") {
        const double scale = call.runtime.window_info(window.value())->scale_factor;
        x /= scale;
        y /= scale;
      }
      at = std::pair{x, y};
    }
    if (auto shown = call.runtime.popup_menu(window.value(), menu.value(), at); !shown) {
      return shown.error();
    }
    return json();
  });
  table.emplace("set_as_window_menu", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto menu = holder_arg(call, args);
    if (!menu) return menu.error();
    auto window = window_arg(call, args);
    if (!window) return window.error();
    if (auto shown = call.runtime.set_window_menu(window.value(), menu.value()); !shown) {
      return shown.error();
    }
    return json();
  });
  // Menus of another desktop's application bar: nothing to show here, and nothing fails.
  for (const char* command :
       {"set_as_app_menu", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    // The rid is still checked, so a bad handle fails here the same way it does elsewhere.
    table.emplace(command, [](PluginCall& call, const PluginArgs& args) -> Answer {
      auto menu = holder_arg(call, args);
      if (!menu) return menu.error();
      return json();
    });
  }
  table.emplace("text", on_node([](const MenuNode& node) -> Answer { return json(node.text); }));
  table.emplace("is_enabled",
                on_node([](const MenuNode& node) -> Answer { return json(node.enabled); }));
  table.emplace("is_checked", on_node([](const MenuNode& node) -> Answer {
                  // Only Check nodes have a meaningful checked state; asking any other kind is an
                  // error.
                  if (node.kind != MenuKind::Check) {
                    return Error{"the menu item " + node.id + " is not a check item"};
                  }
                  return json(node.checked);
                }));
  // These adapters match the read(args, key) shape that set_node expects.
  const auto read_text = [](const PluginArgs& args, const std::string& key) {
    return args.string(key);
  };
  const auto read_flag = [](const PluginArgs& args, const std::string& key) {
    return args.boolean(key);
  };
  table.emplace("set_text",
                set_node<std::string>("text", read_text, [](MenuNode& node, std::string text) {
                  node.text = std::move(text);
                  return Result<void>();
                }));
  table.emplace("set_enabled", set_node<bool>("enabled", read_flag, [](MenuNode& node, bool on) {
                  node.enabled = on;
                  return Result<void>();
                }));
  table.emplace("set_checked",
                set_node<bool>("checked", read_flag, [](MenuNode& node, bool on) -> Result<void> {
                  // As with is_checked, setting the checked state is refused for any node that is
                  // not a Check item.
                  if (node.kind != MenuKind::Check) {
                    return Error{"the menu item " + node.id + " is not a check item"};
                  }
                  node.checked = on;
                  return {};
                }));
  table.emplace(
      "set_accelerator",
      set_node<std::optional<std::string>>(
          "accelerator",
          [](const PluginArgs& args, const std::string& key) { return args.optional_string(key); },
          [](MenuNode& node, std::optional<std::string> text) -> Result<void> {
            // An absent or null accelerator clears the one already set.
            if (!text) {
              node.accelerator.reset();
              return {};
            }
            auto parsed = Accelerator::parse(*text);
            if (!parsed) return parsed.error();
            node.accelerator = std::move(parsed).value();
            return {};
          }));
  table.emplace("set_icon", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto node = menu_arg(call, args);
    if (!node) return node.error();
    auto icon = icon_arg(call, args, "icon");
    if (!icon) return icon.error();
    // An absent or null `icon` clears the node's icon.
    node.value()->icon = std::move(icon).value();
    call.runtime.menus_changed();
    return json();
  });
  return table;
}

// ---- tray -------------------------------------------------------------------------------------

// The folder where the desktop's icon files go: absolute, so that it does not depend on the
// folder the program happened to start in.
Result<std::optional<std::string>> temp_dir_arg(const PluginArgs& args, std::string_view key) {
  auto path = args.optional_string(key);
  if (!path) return path;
  // A relative path is rejected; an absent one leaves the folder unset.
  if (path.value() && !path_ops::is_absolute(*path.value())) {
    return args.error(key, "the folder for tray icon pictures must be an absolute path, not " +
                               json(*path.value()).dump());
  }
  return path;
}

Result<std::shared_ptr<TrayIcon>> tray_arg(PluginCall& call, const PluginArgs& args) {
  return resource_arg<TrayIcon>(call, args, "rid", "a tray icon");
}

// Applies `change` to a copy, shows the copy, and keeps it only when the desktop took it.
template <class Change>
Answer change_tray(PluginCall& call, const std::shared_ptr<TrayIcon>& tray, Change change) {
  // Works on a copy, so a failed change or a tray the desktop rejects leaves the stored icon
  // exactly as it was.
  TrayIcon updated = *tray;
  if (auto changed = change(updated); !changed) return changed.error();
  if (auto shown = call.runtime.update_tray(updated); !shown) return shown.error();
  *tray = std::move(updated);
  return json();
}

HandlerTable tray_handlers(std::shared_ptr<UiState> state) {
  HandlerTable table;
  table.emplace("new", [state](PluginCall& call, const PluginArgs& args) -> Answer {
    auto options = args.value("options");
    if (!options) return options.error();
    const json& o = options.value();
    if (!o.is_null() && !o.is_object()) {
      return args.error("options", "invalid type: " + describe_value(o) + ", expected a map");
    }
    // The options are re-wrapped as a body so that the ordinary PluginArgs readers apply to their
    // fields, and errors name the inner field.
    const InvokeBody body(o.is_object() ? o : json::object());
    const PluginArgs fields(call.command, body);
    auto tray = std::make_shared<TrayIcon>();
    auto id = fields.optional_string("id");
    if (!id) return id.error();
    // Given and generated ids are checked against the same map, so a duplicate of either kind is
    // rejected.
    tray->id = id.value().value_or("hull-tray-" + std::to_string(state->next_tray_id++));
    if (state->trays.contains(tray->id)) {
      return args.error("options", "there is already a tray icon with the id " + tray->id);
    }
    auto icon = icon_arg(call, fields, "icon");
    if (!icon) return icon.error();
    tray->icon = std::move(icon).value();
    auto tooltip = fields.optional_string("tooltip");
    if (!tooltip) return tooltip.error();
    tray->tooltip = tooltip.value();
    auto title = fields.optional_string("title");
    if (!title) return title.error();
    tray->title = title.value();
    // The menu is read only when the key is present, and it must be a node that holds items.
    if (fields.find("menu")) {
      auto menu = resource_arg<MenuNode>(call, fields, "menu", "a menu");
      if (!menu) return menu.error();
      if (!menu.value()->holds_items()) {
        return fields.error("menu", "the menu item " + menu.value()->id + " holds no items");
      }
      tray->menu = menu.value();
    }
    for (auto [key, field] : {std::pair{"showMenuOnLeftClick", &TrayIcon::show_menu_on_left_click},
                              std::pair{"iconAsTemplate", &TrayIcon::icon_as_template}}) {
      auto flag = fields.optional_bool(key);
      if (!flag) return flag.error();
      // A flag changes the field only when it is given; otherwise the TrayIcon default stays.
      if (flag.value()) (*tray).*field = *flag.value();
    }
    auto temp_dir = temp_dir_arg(fields, "tempDirPath");
    if (!temp_dir) return temp_dir.error();
    tray->temp_dir = temp_dir.value();
    // The tray is shown before it is stored, so a tray the desktop rejects reaches neither `trays`
    // nor the resource table.
    if (auto shown = call.runtime.update_tray(*tray); !shown) return shown.error();
    state->trays.emplace(tray->id, tray);
    return json::array({keep(call, tray), tray->id});
  });
  table.emplace("get_by_id", [state](PluginCall& call, const PluginArgs& args) -> Answer {
    auto id = args.string("id");
    if (!id) return id.error();
    const auto found = state->trays.find(id.value());
    if (found == state->trays.end()) return json();
    // The rid is looked up in the caller's window, and id_of registers the tray there if needed,
    // so another window can get a handle to it.
    return json::array(
        {call.runtime.resources().id_of(window_of(call), found->second), id.value()});
  });
  table.emplace("remove_by_id", [state](PluginCall& call, const PluginArgs& args) -> Answer {
    auto id = args.string("id");
    if (!id) return id.error();
    const auto found = state->trays.find(id.value());
    if (found == state->trays.end()) {
      return args.error("id", "there is no tray icon with the id " + id.value());
    }
    call.runtime.remove_tray(id.value());
    // The tray is dropped from the map by id, which lets its id be used again by a later "new".
    state->trays.erase(found);
    return json();
  });
  table.emplace("set_icon", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto tray = tray_arg(call, args);
    if (!tray) return tray.error();
    auto icon = icon_arg(call, args, "icon");
    if (!icon) return icon.error();
    return change_tray(call, tray.value(), [&](TrayIcon& t) {
      t.icon = std::move(icon).value();
      return Result<void>();
    });
  });
  table.emplace("set_menu", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto tray = tray_arg(call, args);
    if (!tray) return tray.error();
    // An absent menu leaves the pointer null, which clears the tray's menu. Checking args.value
    // still turns a body that cannot be read into an error.
    std::shared_ptr<MenuNode> menu;
    if (args.find("menu")) {
      auto found = resource_arg<MenuNode>(call, args, "menu", "a menu");
      if (!found) return found.error();
      if (!found.value()->holds_items()) {
        return args.error("menu", "the menu item " + found.value()->id + " holds no items");
      }
      menu = found.value();
    } else if (auto checked = args.value("menu"); !checked) {
      return checked.error();
    }
    return change_tray(call, tray.value(), [&](TrayIcon& t) {
      t.menu = menu;
      return Result<void>();
    });
  });
  // Builds setters for optional text fields; an absent or null value clears the field.
  const auto text_setter = [](const char* key, std::optional<std::string> TrayIcon::*field) {
    return [key, field](PluginCall& call, const PluginArgs& args) -> Answer {
      auto tray = tray_arg(call, args);
      if (!tray) return tray.error();
      auto text = args.optional_string(key);
      if (!text) return text.error();
      return change_tray(call, tray.value(), [&](TrayIcon& t) {
        t.*field = text.value();
        return Result<void>();
      });
    };
  };
  table.emplace("set_tooltip", text_setter("tooltip", &TrayIcon::tooltip));
  table.emplace("set_title", text_setter("title", &TrayIcon::title));
  table.emplace("set_temp_dir_path", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto tray = tray_arg(call, args);
    if (!tray) return tray.error();
    auto path = temp_dir_arg(args, "path");
    if (!path) return path.error();
    return change_tray(call, tray.value(), [&](TrayIcon& t) {
      t.temp_dir = path.value();
      return Result<void>();
    });
  });
  // Builds setters for flags; the boolean is required here, unlike in "new".
  const auto flag_setter = [](const char* key, bool TrayIcon::*field) {
    return [key, field](PluginCall& call, const PluginArgs& args) -> Answer {
      auto tray = tray_arg(call, args);
      if (!tray) return tray.error();
      auto flag = args.boolean(key);
      if (!flag) return flag.error();
      return change_tray(call, tray.value(), [&](TrayIcon& t) {
        t.*field = flag.value();
        return Result<void>();
      });
    };
  };
  table.emplace("set_visible", flag_setter("visible", &TrayIcon::visible));
  // The argument names differ from the field names: "asTemplate" and "onLeft".
  table.emplace("set_icon_as_template", flag_setter("asTemplate", &TrayIcon::icon_as_template));
  table.emplace("set_show_menu_on_left_click",
                flag_setter("onLeft", &TrayIcon::show_menu_on_left_click));
  return table;
}

}  // namespace

std::unique_ptr<Plugin> make_image_plugin() {
  return std::make_unique<TablePlugin>("image", image_handlers());
}

std::unique_ptr<Plugin> make_resources_plugin() {
  HandlerTable table;
  table.emplace("close", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto rid = args.id("rid");
    if (!rid) return rid.error();
    // The rid is closed in the caller's own table only.
    if (auto closed = call.runtime.resources().close(window_of(call), rid.value()); !closed) {
      return args.error("rid", closed.error().message);
    }
    return json();
  });
  return std::make_unique<TablePlugin>("resources", std::move(table));
}

std::pair<std::unique_ptr<Plugin>, std::unique_ptr<Plugin>> make_menu_and_tray_plugins() {
  // Both plugins hold this one state through shared_ptr, so it lives as long as either of them
  // does.
  auto state = std::make_shared<UiState>();
  return {std::make_unique<TablePlugin>("menu", menu_handlers(state)),
          std::make_unique<TablePlugin>("tray", tray_handlers(state))};
}

}  // namespace hull::builtin
