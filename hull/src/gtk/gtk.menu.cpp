// Menus on GTK: a window's menu bar (above its web view, with the items' accelerators in the
// window's accel group), pop-up menus, and the images they show. The models are the shell's
// (ui.hpp); this file draws them and reports chosen items back. Every model change redraws the
// menus whole, on an idle, so that no widget is destroyed inside its own signal.

#include <cctype>

#include "app.hpp"
#include "gtk.backend.hpp"
#include "gtk.image.hpp"

namespace hull::gtk {
namespace {

// Each built item widget carries its node's address under this key; the widget does not keep the
// node alive.
constexpr const char* kItemKey = "hull-menu-item";

// What an item's "activate" needs; lives as long as the widget.
struct ItemLink {
  GtkBackend* backend;
  // Weak, so a widget still alive after its model was replaced does not hold the old node; a click
  // on it then does nothing.
  std::weak_ptr<MenuNode> node;
  // Copied, so predefined actions can find their window by label at click time even if the record
  // changed meanwhile.
  std::string window_label;
};

// "&File" -> "_File", "a_b" -> "a__b", "&&" -> "&": pages write mnemonics the common way.
std::string mnemonic_text(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Checked before the lone '&' case so that "&&" gives a literal ampersand, e.g. "&&File" gives
    // "&File"; a trailing lone '&' still becomes '_'.
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (text[i] == '&') {
      result += '_';
    } else if (text[i] == '_') {
      // GTK reads a single '_' as the mnemonic marker, so a literal one is doubled to keep it as
      // text.
      result += "__";
    } else {
      result += text[i];
    }
  }
  return result;
}

// Turns an accelerator key name into a GDK keyval; 0 means the name is not known, and callers then
// add no key at all.
guint keyval_of(std::string_view key) {
  // Lowered first, so "S" and "s" give the same keyval; Shift comes only from the modifier bits.
  if (key.size() == 1) {
    return gdk_unicode_to_keyval(
        static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
  }
  // Function keys count up from GDK_KEY_F1: "F5" gives GDK_KEY_F1 + 5 - 1. stoi reads only the
  // leading digits, so "F5x" also gives F5.
  if (key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]))) {
    return GDK_KEY_F1 + static_cast<guint>(std::stoi(std::string(key.substr(1)))) - 1;
  }
  static constexpr std::pair<std::string_view, guint> kKeys[] = {
      {"Enter", GDK_KEY_Return},
      {"Escape", GDK_KEY_Escape},
      {"Space", GDK_KEY_space},
      {"Tab", GDK_KEY_Tab},
      {"Backspace", GDK_KEY_BackSpace},
      {"Delete", GDK_KEY_Delete},
      {"Insert", GDK_KEY_Insert},
      {"Home", GDK_KEY_Home},
      {"End", GDK_KEY_End},
      {"PageUp", GDK_KEY_Page_Up},
      {"PageDown", GDK_KEY_Page_Down},
      {"Up", GDK_KEY_Up},
      {"Down", GDK_KEY_Down},
      {"Left", GDK_KEY_Left},
      {"Right", GDK_KEY_Right},
      {"Plus", GDK_KEY_plus},
      {"Minus", GDK_KEY_minus},
      {"Equal", GDK_KEY_equal},
      {"Comma", GDK_KEY_comma},
      {"Period", GDK_KEY_period},
      {"Slash", GDK_KEY_slash},
      {"Backslash", GDK_KEY_backslash},
      {"Semicolon", GDK_KEY_semicolon},
      {"Quote", GDK_KEY_apostrophe},
      {"Backquote", GDK_KEY_grave},
      {"BracketLeft", GDK_KEY_bracketleft},
      {"BracketRight", GDK_KEY_bracketright},
  };
  // Names match exactly, case included; a name of two or more characters that is not in the table
  // gives 0.
  for (const auto& [name, keyval] : kKeys) {
    if (name == key) return keyval;
  }
  return 0;
}

// Bits without a case here are dropped; Alt is GDK_MOD1_MASK in GTK 3.
GdkModifierType modifiers_of(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & Accelerator::Shift) mask |= GDK_SHIFT_MASK;
  if (modifiers & Accelerator::Control) mask |= GDK_CONTROL_MASK;
  if (modifiers & Accelerator::Alt) mask |= GDK_MOD1_MASK;
  if (modifiers & Accelerator::Super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// The desktop's own action for a predefined item, on the window the menu belongs to.
void run_predefined(GtkBackend& backend, PredefinedItem item, std::string_view window_label) {
  const WindowRecord* window = backend.window_labeled(window_label);
  // A label that names no window falls back to the first open window; with no windows at all the
  // action does nothing.
  if (!window && !backend.windows().empty()) window = backend.windows().front().get();
  if (!window) return;
  GtkWindow* gtk_window = GTK_WINDOW(window->window.get());
  // Editing commands act on the web view's current selection or focused field, not on the GTK
  // window.
  const auto edit = [&](const char* command) {
    webkit_web_view_execute_editing_command(window->web_view.get(), command);
  };
  switch (item) {
    case PredefinedItem::Copy:
      return edit(WEBKIT_EDITING_COMMAND_COPY);
    case PredefinedItem::Cut:
      return edit(WEBKIT_EDITING_COMMAND_CUT);
    case PredefinedItem::Paste:
      return edit(WEBKIT_EDITING_COMMAND_PASTE);
    case PredefinedItem::SelectAll:
      return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case PredefinedItem::Undo:
      return edit(WEBKIT_EDITING_COMMAND_UNDO);
    case PredefinedItem::Redo:
      return edit(WEBKIT_EDITING_COMMAND_REDO);
    case PredefinedItem::Minimize:
      return gtk_window_iconify(gtk_window);
    case PredefinedItem::Maximize:
      // Unlike the other window actions, this one is passed to the App by the window's label.
      backend.app().toggle_maximize(window->label);
      return;
    case PredefinedItem::Fullscreen: {
      GdkWindow* surface = gtk_widget_get_window(window->window.get());
      // A window without a GdkWindow yet counts as not fullscreen, so the item makes it
      // fullscreen.
      if (surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN)) {
        gtk_window_unfullscreen(gtk_window);
      } else {
        gtk_window_fullscreen(gtk_window);
      }
      return;
    }
    case PredefinedItem::Hide:
      return gtk_widget_hide(window->window.get());
    case PredefinedItem::CloseWindow:
      return gtk_window_close(gtk_window);
    case PredefinedItem::Quit: {
      // Closing every window ends the run the usual way.
      std::vector<GtkWindow*> all;
      // The pointers are copied out first, so that closing a window cannot change the list being
      // walked.
      for (const auto& open : backend.windows()) all.push_back(GTK_WINDOW(open->window.get()));
      for (GtkWindow* open : all) gtk_window_close(open);
      return;
    }
    case PredefinedItem::About: {
      const AppFacts facts = backend.app().app_facts();
      // The property list ends with nullptr, as this varargs call requires.
      gtk_show_about_dialog(gtk_window, "program-name", facts.name.c_str(), "version",
                            facts.version.c_str(), nullptr);
      return;
    }
    // None of these reach here from a built menu: build_item draws Separator with no "activate"
    // handler and build_menu skips the other three; they are listed so the switch names every
    // value.
    case PredefinedItem::Separator:
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
    case PredefinedItem::Services:
      return;
  }
}

void on_item_activate(GtkMenuItem*, gpointer data) {
  guarded([&] {
    auto& link = *static_cast<ItemLink*>(data);
    const auto node = link.node.lock();
    // The model may have been replaced since this widget was drawn; the click is then dropped.
    if (!node) return;
    if (node->kind == MenuKind::Predefined) {
      run_predefined(*link.backend, node->predefined, link.window_label);
    } else if (node->kind != MenuKind::Submenu) {
      link.backend->app().menu_item_activated(node);
    }
  });
}

// Predefined items that exist only on another desktop are left out.
bool shown_here(const MenuNode& node) {
  return node.kind != MenuKind::Predefined || (node.predefined != PredefinedItem::HideOthers &&
                                               node.predefined != PredefinedItem::ShowAll &&
                                               node.predefined != PredefinedItem::Services);
}

GtkWidget* labelled_item(const MenuNode& node) {
  // Check items show no icon even when the node has one.
  if (node.kind == MenuKind::Check) {
    return gtk_check_menu_item_new_with_mnemonic(mnemonic_text(node.text).c_str());
  }
  if (!node.icon) return gtk_menu_item_new_with_mnemonic(mnemonic_text(node.text).c_str());
  // An image before the label, as GTK 3 draws icon items without the deprecated widget.
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  auto pixbuf = pixbuf_of(*node.icon);
  // Scaled to 16x16 whatever the source size; if no pixbuf can be made, the item shows only its
  // label.
  auto scaled = GObjectPtr<GdkPixbuf>::adopt(
      pixbuf ? gdk_pixbuf_scale_simple(pixbuf.get(), 16, 16, GDK_INTERP_BILINEAR) : nullptr);
  if (scaled) gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(scaled.get()));
  // An accel label bound to the item, so its accelerator text still shows at the right as it does
  // on plain items.
  GtkWidget* label = gtk_accel_label_new(nullptr);
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_text(node.text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return item;
}

GtkWidget* build_item(GtkBackend& backend, const std::shared_ptr<MenuNode>& node,
                      const std::string& window_label, GtkAccelGroup* accelerators) {
  if (node->kind == MenuKind::Predefined && node->predefined == PredefinedItem::Separator) {
    return gtk_separator_menu_item_new();
  }
  GtkWidget* item = labelled_item(*node);
  g_object_set_data(G_OBJECT(item), kItemKey, node.get());
  if (node->kind == MenuKind::Check) {
    // Set before "activate" is connected: setting it emits that signal.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
  }
  gtk_widget_set_sensitive(item, node->enabled);
  if (node->kind == MenuKind::Submenu) {
    // Built with the same window label and accel group, so keys of items in submenus also work
    // from the menu bar.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item),
                              build_menu(backend, *node, false, window_label, accelerators));
  } else {
    // Each item gets its own ItemLink, deleted by the closure's destroy notify when the handler
    // goes.
    g_signal_connect_data(
        item, "activate", G_CALLBACK(on_item_activate), new ItemLink{&backend, node, window_label},
        [](gpointer data, GClosure*) { delete static_cast<ItemLink*>(data); }, GConnectFlags{});
  }
  // With an accel group (the window's bar) the key really triggers the item; key names keyval_of
  // does not know are skipped.
  if (node->accelerator && accelerators) {
    if (const guint keyval = keyval_of(node->accelerator->key)) {
      gtk_widget_add_accelerator(item, "activate", accelerators, keyval,
                                 modifiers_of(node->accelerator->modifiers), GTK_ACCEL_VISIBLE);
    }
  } else if (node->accelerator) {
    // A pop-up or tray menu only shows its items' keys.
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label)) {
      // Only items whose child is an accel label get here, so an item with an icon, whose child is
      // a box, shows no key in a pop-up.
      if (const guint keyval = keyval_of(node->accelerator->key)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval,
                                  modifiers_of(node->accelerator->modifiers));
      }
    }
  }
  return item;
}

// Puts the window's current model in place of its menu bar, or takes the bar away.
void install_menu_bar(GtkBackend& backend, WindowRecord& window) {
  if (window.menu_bar) {
    gtk_widget_destroy(window.menu_bar);
    window.menu_bar = nullptr;
  }
  // With no model the bar is gone, but the box and accel group stay for a later model.
  if (!window.menu) return;
  if (!window.menu_box) {
    // The web view moves into a box, below the bar.
    // The record's own reference keeps the web view alive while it has no parent.
    GtkWidget* view = GTK_WIDGET(window.web_view.get());
    gtk_container_remove(GTK_CONTAINER(window.window.get()), view);
    window.menu_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Packed at the end so the bar, packed at the start below, sits above the view.
    gtk_box_pack_end(GTK_BOX(window.menu_box), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window.window.get()), window.menu_box);
    gtk_widget_show(window.menu_box);
  }
  // Made once per window and kept across rebuilds; each new bar's items add their keys to it.
  if (!window.accelerators) {
    window.accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(GTK_WINDOW(window.window.get()), window.accelerators.get());
  }
  window.menu_bar =
      build_menu(backend, *window.menu, true, window.label, window.accelerators.get());
  gtk_box_pack_start(GTK_BOX(window.menu_box), window.menu_bar, FALSE, FALSE, 0);
  gtk_widget_show_all(window.menu_bar);
}

}  // namespace

// With bar true this makes a menu bar, otherwise a drop-down or pop-up menu; window_label goes
// into every item's ItemLink.
GtkWidget* build_menu(GtkBackend& backend, const MenuNode& menu, bool bar, std::string window_label,
                      GtkAccelGroup* accelerators) {
  GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
  // A menu bar takes no accel group itself; its submenus get one when build_item builds them.
  if (!bar && accelerators) gtk_menu_set_accel_group(GTK_MENU(shell), accelerators);
  for (const auto& node : menu.items) {
    if (!shown_here(*node)) continue;
    gtk_menu_shell_append(GTK_MENU_SHELL(shell),
                          build_item(backend, node, window_label, accelerators));
  }
  return shell;
}

Result<RgbaImage> GtkBackend::decode_image(std::span<const std::uint8_t> bytes) const {
  return decode_image_bytes(bytes);
}

Result<RgbaImage> GtkBackend::load_image(const std::string& path) const {
  return decode_image_file(path);
}

// Redraws at once, unlike menus_changed, which waits for an idle.
Result<void> GtkBackend::set_window_menu(std::string_view window_label,
                                         std::shared_ptr<MenuNode> menu) {
  WindowRecord* window = window_record(window_label);
  if (!window) return Error{"there is no window with the label " + std::string(window_label)};
  window->menu = std::move(menu);
  install_menu_bar(*this, *window);
  return {};
}

Result<void> GtkBackend::popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                                    std::optional<std::pair<double, double>> at) {
  const WindowRecord* window = window_labeled(window_label);
  if (!window) return Error{"there is no window with the label " + std::string(window_label)};
  GtkWidget* view = GTK_WIDGET(window->web_view.get());
  GdkWindow* surface = gtk_widget_get_window(view);
  // A menu can be placed only against a realized, mapped view.
  if (!surface || !gtk_widget_get_mapped(view)) {
    return Error{"the window " + window->label + " is not shown, so no menu can open on it"};
  }
  GdkRectangle point{};
  if (at) {
    // Given coordinates are read relative to the view's GdkWindow and truncated toward zero, e.g.
    // 10.9 gives 10.
    point.x = static_cast<int>(at->first);
    point.y = static_cast<int>(at->second);
  } else {
    // Without coordinates, the pointer's current position over the view is used.
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &point.x, &point.y,
                                   nullptr);
  }
  // A 1x1 rectangle, with north-west gravity on both sides, puts the menu's top-left corner at
  // that point.
  point.width = point.height = 1;
  // No accel group: a pop-up only shows its items' keys, as build_item does for that case.
  GtkWidget* popup = build_menu(*this, *menu, false, window->label, nullptr);
  // The model lives as long as the pop-up, whatever the page closes meanwhile.
  g_object_set_data_full(
      G_OBJECT(popup), "hull-menu-model", new std::shared_ptr<MenuNode>(menu),
      [](gpointer data) { delete static_cast<std::shared_ptr<MenuNode>*>(data); });
  gtk_menu_attach_to_widget(GTK_MENU(popup), view, nullptr);
  // The item's "activate" comes after "deactivate": the menu goes once that has run.
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add_once([](gpointer menu) { gtk_widget_destroy(GTK_WIDGET(menu)); },
                                     shell);
                   }),
                   nullptr);
  gtk_widget_show_all(popup);
  gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  return {};
}

void GtkBackend::menus_changed() {
  // Calls are merged: menus_refresh_ holds the pending idle's id, 0 when none, so many changes
  // before it runs give one redraw.
  if (menus_refresh_) return;
  menus_refresh_ = g_idle_add(
      [](gpointer data) -> gboolean {
        guarded([&] {
          auto& backend = *static_cast<GtkBackend*>(data);
          // Cleared first, so a change made during the redraw schedules another one.
          backend.menus_refresh_ = 0;
          for (auto& window : backend.windows_) {
            // Windows without a model are left as they are.
            if (window->menu) install_menu_bar(backend, *window);
          }
          backend.refresh_tray_menus();
        });
        // Runs once per scheduling; the next change adds a new idle.
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace hull::gtk
