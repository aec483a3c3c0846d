// A stand-in for the desktop's status-notifier watcher and host, for the tray scenario: it owns
// org.kde.StatusNotifierWatcher on the session bus, takes the registrations of tray items, and
// appends what each item shows (its bus properties), as one JSON line, to the file it is given:
// once when the item registers and again whenever the item says it changed. On registration it
// also opens the item's menu and scrolls on it, as a user at the host would.
//   status-watcher OUT.jsonl        prints "ready" once it owns the name

#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

const char* g_output = nullptr;
GPtrArray* g_items = nullptr;  // "sender/path" texts

struct Item {
  std::string sender;
  std::string path;
  bool first_look = false;
};

void append_line(const std::string& line) {
  FILE* file = std::fopen(g_output, "a");
  if (!file) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

// Once the item is known, the watcher does what a user's host would: opens the icon's menu (a
// click on the icon) and scrolls on the icon.
void act_on_item(GDBusConnection* bus, const std::string& sender, const std::string& path,
                 const std::string& menu) {
  if (!menu.empty()) {
    g_dbus_connection_call(bus, sender.c_str(), menu.c_str(), "com.canonical.dbusmenu",
                           "AboutToShow", g_variant_new("(i)", 0), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           5000, nullptr, nullptr, nullptr);
  }
  g_dbus_connection_call(bus, sender.c_str(), path.c_str(), "org.kde.StatusNotifierItem", "Scroll",
                         g_variant_new("(is)", 3, "vertical"), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         5000, nullptr, nullptr, nullptr);
}

void on_properties(GObject* source, GAsyncResult* result, gpointer data) {
  auto* item = static_cast<Item*>(data);
  GError* error = nullptr;
  std::string menu;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "path", g_variant_new_string(item->path.c_str()));
  if (reply) {
    GVariant* properties = g_variant_get_child_value(reply, 0);
    GVariantIter iter;
    g_variant_iter_init(&iter, properties);
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
      if (g_strcmp0(key, "Menu") == 0) menu = g_variant_get_string(value, nullptr);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
          g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
        g_variant_builder_add(&builder, "{sv}", key, value);
      }
      g_variant_unref(value);
    }
    g_variant_unref(properties);
    g_variant_unref(reply);
  } else {
    g_variant_builder_add(&builder, "{sv}", "error", g_variant_new_string(error->message));
    g_error_free(error);
  }
  GVariant* record = g_variant_builder_end(&builder);
  // One JSON object of the string properties, written by hand: the watcher stays plain GLib.
  GString* line = g_string_new("{");
  GVariantIter iter;
  g_variant_iter_init(&iter, record);
  const char* key = nullptr;
  GVariant* value = nullptr;
  bool first = true;
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    const char* text = g_variant_get_string(value, nullptr);
    g_string_append_printf(line, "%s\"%s\":\"", first ? "" : ",", key);
    for (const char* c = text; *c; ++c) {
      if (*c == '"' || *c == '\\') g_string_append_c(line, '\\');
      if (static_cast<unsigned char>(*c) < 0x20) {
        g_string_append_printf(line, "\\u%04x", *c);
      } else {
        g_string_append_c(line, *c);
      }
    }
    g_string_append_c(line, '"');
    first = false;
    g_variant_unref(value);
  }
  g_string_append_c(line, '}');
  append_line(line->str);
  g_string_free(line, TRUE);
  g_variant_unref(record);
  if (item->first_look) act_on_item(G_DBUS_CONNECTION(source), item->sender, item->path, menu);
  delete item;
}

void read_item(GDBusConnection* bus, const std::string& sender, const std::string& path,
               bool first_look = false) {
  g_dbus_connection_call(bus, sender.c_str(), path.c_str(), "org.freedesktop.DBus.Properties",
                         "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"),
                         G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                         on_properties, new Item{sender, path, first_look});
}

void on_item_signal(GDBusConnection* bus, const char* sender, const char* path, const char*,
                    const char* signal, GVariant*, gpointer) {
  if (g_str_has_prefix(signal, "New")) read_item(bus, sender, path);
}

void on_method(GDBusConnection* bus, const char* sender, const char*, const char*,
               const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
               gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const char* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An object path names the item on the caller's connection; a bus name, its default path.
    const std::string path = service[0] == '/' ? service : "/StatusNotifierItem";
    const std::string owner = service[0] == '/' ? sender : service;
    g_ptr_array_add(g_items, g_strdup((owner + path).c_str()));
    g_dbus_connection_signal_subscribe(bus, owner.c_str(), "org.kde.StatusNotifierItem", nullptr,
                                       path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       on_item_signal, nullptr, nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    read_item(bus, owner, path, true);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                      GError**, gpointer) {
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
    return g_variant_new_boolean(TRUE);
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(reinterpret_cast<const char* const*>(g_items->pdata),
                            static_cast<gssize>(g_items->len));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: status-watcher OUT.jsonl\n");
    return 2;
  }
  g_output = argv[1];
  g_items = g_ptr_array_new_with_free_func(g_free);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const char*, gpointer) {
        std::fprintf(stderr, "could not own the watcher's name\n");
        std::exit(1);
      },
      nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
