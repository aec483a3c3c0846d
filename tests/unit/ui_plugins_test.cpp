// Images, menus, tray icons and the resource table behind them, against a runtime without a
// desktop; and the real image decoder against broken bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "builtin.hpp"
#include "fake_runtime.hpp"
#include "gtk/gtk.image.hpp"

namespace {

using nlohmann::json;
using testing_support::call_plugin;
using testing_support::CallOutcome;
using testing_support::FakeRuntime;

// Each test gets a fresh set of the built-in plugins, keyed by name, and a fake runtime with two
// windows, "main" and "second". The helpers wrap call_plugin so a test names only the plugin, the
// command and its arguments.
class UiPlugins : public testing::Test {
 protected:
  // Every plugin from make_all is moved into the map under the name it reports.
  UiPlugins() {
    for (auto& plugin : hull::builtin::make_all()) {
      const std::string name(plugin->name());
      plugins_[name] = std::move(plugin);
    }
    hull::WindowInfo main;
    main.label = "main";
    main.scale_factor = 2;
    // The second window is a copy of the first, so it shares the scale factor of 2 and differs
    // only in its label.
    hull::WindowInfo second = main;
    second.label = "second";
    runtime_.windows = {main, second};
  }

  CallOutcome call(std::string_view plugin, std::string_view command, hull::InvokeBody args,
                   std::string_view window = "main") {
    // at() throws for an unknown plugin name. The window defaults to "main", which is where the
    // resources made by the helpers belong.
    return call_plugin(*plugins_.at(std::string(plugin)), runtime_, command, std::move(args), {},
                       window);
  }
  // The value of a call that must succeed.
  json ok(std::string_view plugin, std::string_view command, json args,
          std::string_view window = "main") {
    const auto outcome = call(plugin, command, std::move(args), window);
    // EXPECT rather than ASSERT so the test goes on; on failure the returned value, which holds
    // the error, is printed.
    EXPECT_TRUE(outcome.ok()) << plugin << "|" << command << ": " << outcome.value();
    return outcome.value();
  }
  // The error text of a call that must fail.
  std::string error(std::string_view plugin, std::string_view command, hull::InvokeBody args,
                    std::string_view window = "main") {
    const auto outcome = call(plugin, command, std::move(args), window);
    // A failing call must still send a reply; only then is its value the error.
    EXPECT_TRUE(outcome.reply) << plugin << "|" << command;
    EXPECT_FALSE(outcome.ok()) << plugin << "|" << command << ": " << outcome.value();
    // A non-string value becomes an empty string, so a later comparison fails visibly instead of
    // throwing.
    return outcome.value().is_string() ? outcome.value().get<std::string>() : "";
  }
  std::uint32_t image(std::uint8_t w, std::uint8_t h, std::string_view window = "main") {
    // The byte payload is 'I', width, height and then pixel bytes; the size checks below show that
    // the second and third bytes become the width and height.
    return ok("image", "from_bytes", {{"bytes", {'I', w, h, 9, 8, 7, 255}}}, window)
        .get<std::uint32_t>();
  }
  std::uint32_t menu(json options) {
    // "new" answers with an array whose first element is the resource id.
    return ok("menu", "new", {{"kind", "Menu"}, {"options", std::move(options)}})[0]
        .get<std::uint32_t>();
  }

  std::map<std::string, std::unique_ptr<hull::Plugin>> plugins_;
  FakeRuntime runtime_;
};

TEST_F(UiPlugins, ResourcesLiveUntilClosedOnceInTheirOwnWindow) {
  // Resource ids belong to the window that made them.
  const auto rid = image(1, 1);
  EXPECT_EQ(ok("image", "size", {{"rid", rid}}), json({{"width", 1}, {"height", 1}}));
  // Another window's page cannot reach it.
  EXPECT_NE(error("image", "size", json{{"rid", rid}}, "second").find("no resource with the id"),
            std::string::npos);

  // A successful close answers with null.
  EXPECT_EQ(ok("resources", "close", {{"rid", rid}}), json());
  const std::string again = error("resources", "close", json{{"rid", rid}});
  // A second close of the same id fails, with a message that gives both possible causes.
  EXPECT_EQ(again, "invalid args `rid` for command `close`: there is no resource with the id " +
                       std::to_string(rid) +
                       " in the window main (it was never made there, or it was closed)");
  // Once closed, the id is refused by every other command too.
  EXPECT_NE(error("image", "rgba", json{{"rid", rid}}).find("no resource with the id"),
            std::string::npos);
  // Ids are never handed out twice, so a stale id cannot reach a newer resource.
  EXPECT_GT(image(1, 1), rid);

  // A page that goes away takes its resources with it.
  image(1, 1, "second");
  // Only one resource was made in "second", so forgetting that window removes exactly one and
  // leaves the main window's images.
  const auto before = runtime_.resources().size();
  runtime_.resources().forget_window("second");
  EXPECT_EQ(runtime_.resources().size(), before - 1);
}

// Closing a menu's id drops only the handle; the window menu set from it keeps the whole tree.
TEST_F(UiPlugins, ClosingAnIdLeavesWhatShowsTheResource) {
  const auto rid = menu({{"items", {{{"id", "save"}, {"text", "Save"}}}}});
  ok("menu", "set_as_window_menu", {{"rid", rid}});
  ok("resources", "close", {{"rid", rid}});
  ASSERT_TRUE(runtime_.window_menus["main"]);
  EXPECT_EQ(runtime_.window_menus["main"]->items.at(0)->id, "save");
}

TEST_F(UiPlugins, ImagesKeepTheirPixels) {
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto rid = ok("image", "new", {{"rgba", pixels}, {"width", 2}, {"height", 1}});
  // Pixels come back as JSON binary, unchanged.
  EXPECT_EQ(ok("image", "rgba", {{"rid", rid}}), json::binary(pixels));
  EXPECT_EQ(ok("image", "size", {{"rid", rid}}), json({{"width", 2}, {"height", 1}}));

  // Bytes sent as an ArrayBuffer are the image file itself.
  const auto raw = call("image", "from_bytes", std::vector<std::uint8_t>{'I', 1, 2, 1, 2, 3, 4});
  ASSERT_TRUE(raw.ok()) << raw.value();
  EXPECT_EQ(ok("image", "size", {{"rid", raw.value()}}), json({{"width", 1}, {"height", 2}}));

  // Every error starts with "invalid args `<argument>` for command `<command>`:". The first entry
  // fails because a 1 x 1 image needs 1 * 1 * 4 = 4 bytes, and 8 were given.
  const struct {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"new",
       {{"rgba", pixels}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: the RGBA data of a 1 x 1 image must be 4 bytes "
       "long, not 8"},
      {"new",
       {{"rgba", json::array()}, {"width", 0}, {"height", 1}},
       "invalid args `rgba` for command `new`: an image needs a width and a height above 0, not 0 "
       "x 1"},
      {"new",
       {{"rgba", {1, 256, 3, 4}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
      {"new",
       {{"rgba", "AQID"}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid type: string \"AQID\", expected a sequence "
       "of bytes"},
      {"from_bytes",
       {{"bytes", {1, 2, 3}}},
       "invalid args `bytes` for command `from_bytes`: not an image"},
      {"from_bytes",
       {{"bytes", json::array()}},
       "invalid args `bytes` for command `from_bytes`: there are no image bytes to decode"},
      {"from_path",
       {{"path", "/missing.png"}},
       "invalid args `path` for command `from_path`: cannot read /missing.png"},
      {"size",
       {{"rid", -1}},
       "invalid args `rid` for command `size`: invalid value: integer `-1`, expected a u32"},
  };
  // The error text is also the trace message, so a failing entry names itself.
  for (const auto& c : cases) EXPECT_EQ(error("image", c.command, c.args), c.error) << c.error;

  // A menu id given to an image command is refused by its kind, not because it is missing.
  const auto not_image = menu(json::object());
  EXPECT_EQ(error("image", "rgba", json{{"rid", not_image}}),
            "invalid args `rid` for command `rgba`: the resource " + std::to_string(not_image) +
                " is not an image");
}

TEST_F(UiPlugins, ArgumentsThatWereNotJsonAreArgumentErrors) {
  // A body that never parsed as JSON is blamed on the first argument each command reads: rid for
  // the image and menu commands, label for window title.
  const hull::RejectedJson rejected{"the arguments are not valid JSON: x"};
  EXPECT_EQ(error("image", "size", rejected),
            "invalid args `rid` for command `size`: the arguments are not valid JSON: x");
  EXPECT_EQ(error("menu", "popup", rejected),
            "invalid args `rid` for command `popup`: the arguments are not valid JSON: x");
  EXPECT_EQ(error("window", "title", rejected),
            "invalid args `label` for command `title`: the arguments are not valid JSON: x");
}

TEST_F(UiPlugins, MenusHoldItemsSubmenusAndPredefinedItems) {
  // A Submenu "file" holds four entries: a plain item, a separator, a check item (it has
  // "checked") and an About item; a predefined Quit sits beside it at the top level.
  const auto rid = menu({{"id", "bar"},
                         {"items",
                          {{{"kind", "Submenu"},
                            {"id", "file"},
                            {"text", "&File"},
                            {"items",
                             {{{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}},
                              {{"item", "Separator"}},
                              {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}},
                              {{"item", {{"About", {{"name", "x"}}}}}}}}},
                           {{"kind", "Predefined"}, {"item", "Quit"}}}}});
  // Each entry of "items" is an array of resource id, kind and item id.
  const auto items = ok("menu", "items", {{"rid", rid}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0][1], "Submenu");
  EXPECT_EQ(items[0][2], "file");
  EXPECT_EQ(items[1][1], "Predefined");
  const auto file = items[0][0];
  const auto inner = ok("menu", "items", {{"rid", file}});
  // The separator is listed as Predefined, and the item with "checked" as Check.
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[1][1], "Predefined");
  EXPECT_EQ(inner[2][1], "Check");
  // The About item's text is "About"; the name given in its options is not used as its text.
  EXPECT_EQ(ok("menu", "text", {{"rid", inner[3][0]}}), "About");
  EXPECT_EQ(ok("menu", "text", {{"rid", items[1][0]}}), "Quit");

  // get() searches below, and hands back the same id each time.
  const auto save = ok("menu", "get", {{"rid", rid}, {"id", "save"}});
  EXPECT_EQ(save, inner[0]);
  EXPECT_EQ(ok("menu", "get", {{"rid", rid}, {"id", "nothing"}}), json());
  ok("menu", "set_as_window_menu", {{"rid", rid}});
  const auto& shown = runtime_.window_menus.at("main");
  // CmdOrCtrl+S is stored as the Control modifier with the key "S".
  EXPECT_EQ(shown->find("save")->accelerator, (hull::Accelerator{hull::Accelerator::Control, "S"}));

  // Round trips through the model the window shows.
  const auto changes = runtime_.menu_changes;
  ok("menu", "set_text", {{"rid", save[0]}, {"text", "Uložiť"}});
  EXPECT_EQ(ok("menu", "text", {{"rid", save[0]}}), "Uložiť");
  EXPECT_EQ(shown->find("save")->text, "Uložiť");
  ok("menu", "set_enabled", {{"rid", save[0]}, {"enabled", false}});
  EXPECT_EQ(ok("menu", "is_enabled", {{"rid", save[0]}}), false);
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", inner[2][0]}}), true);
  ok("menu", "set_checked", {{"rid", inner[2][0]}, {"checked", false}});
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", inner[2][0]}}), false);
  ok("menu", "set_accelerator", {{"rid", save[0]}, {"accelerator", nullptr}});
  EXPECT_FALSE(shown->find("save")->accelerator);
  EXPECT_EQ(runtime_.menu_changes, changes + 4);

  // Only a check item can be checked.
  EXPECT_EQ(error("menu", "set_checked", json{{"rid", save[0]}, {"checked", true}}),
            "invalid args `checked` for command `set_checked`: the menu item save is not a check "
            "item");
  // An unknown key inside the accelerator is named in the message.
  EXPECT_EQ(error("menu", "set_accelerator", json{{"rid", save[0]}, {"accelerator", "Ctrl+Hyper"}}),
            "invalid args `accelerator` for command `set_accelerator`: invalid accelerator "
            "\"Ctrl+Hyper\": \"Hyper\" is not a key");
  // Only a menu or submenu can hold items, so appending to a plain item fails.
  EXPECT_EQ(error("menu", "append", json{{"rid", save[0]}, {"items", json::array()}}),
            "invalid args `rid` for command `append`: the menu item save holds no items");
}

TEST_F(UiPlugins, ItemsMoveAndTheTreeStaysATree) {
  const auto rid = menu(json::object());
  const auto a = ok("menu", "new", {{"kind", "MenuItem"}, {"options", {{"id", "a"}}}});
  const auto b = ok("menu", "new", {{"kind", "MenuItem"}, {"options", {{"id", "b"}}}});
  const auto sub = ok("menu", "new", {{"kind", "Submenu"}, {"options", {{"id", "sub"}}}});
  // Afterwards the root lists b, a, sub and the submenu lists a, as the two checks below show.
  ok("menu", "append", {{"rid", rid}, {"items", {a, sub}}});
  ok("menu", "prepend", {{"rid", rid}, {"items", {b}}});
  ok("menu", "insert", {{"rid", sub[0]}, {"items", a}, {"position", 0}});
  const auto ids = [&](json menu_rid) {
    std::vector<std::string> out;
    for (const auto& item : ok("menu", "items", {{"rid", menu_rid}})) out.push_back(item[2]);
    return out;
  };
  EXPECT_EQ(ids(rid), (std::vector<std::string>{"b", "a", "sub"}));
  EXPECT_EQ(ids(sub[0]), (std::vector<std::string>{"a"}));

  // remove_at answers with the removed entry, here the one for "a" at position 1.
  EXPECT_EQ(ok("menu", "remove_at", {{"rid", rid}, {"position", 1}})[2], "a");
  // A position past the end removes nothing and answers with null instead of an error.
  EXPECT_EQ(ok("menu", "remove_at", {{"rid", rid}, {"position", 9}}), json());
  ok("menu", "remove", {{"rid", rid}, {"item", b}});
  EXPECT_EQ(ids(rid), (std::vector<std::string>{"sub"}));
  // A second removal of b fails because the menu no longer holds it.
  EXPECT_NE(
      error("menu", "remove", json{{"rid", rid}, {"item", b}}).find("does not hold the item b"),
      std::string::npos);

  const auto outer = ok("menu", "new", {{"kind", "Submenu"}, {"options", {{"id", "outer"}}}});
  ok("menu", "append", {{"rid", sub[0]}, {"items", {outer}}});
  // outer already sits inside sub, so putting sub inside outer would make a cycle and is refused.
  EXPECT_EQ(error("menu", "append", json{{"rid", outer[0]}, {"items", {sub}}}),
            "invalid args `items` for command `append`: the submenu sub cannot be put inside "
            "itself");
  // The root was made with no id, so the expected text reads the id the resource table holds for
  // it; a whole menu is refused as an item.
  EXPECT_EQ(error("menu", "append", json{{"rid", sub[0]}, {"items", {rid}}}),
            "invalid args `items` for command `append`: the menu " +
                ok("menu", "items", {{"rid", rid}}).dump().substr(0, 0) +
                runtime_.resources().get_as<hull::MenuNode>("main", rid, "").value()->id +
                " cannot be an item; wrap its items in a submenu");
  // The root now holds a single entry, so position 5 is past its end.
  EXPECT_NE(error("menu", "insert", json{{"rid", rid}, {"items", {a}}, {"position", 5}})
                .find("position 5 is past the end"),
            std::string::npos);
}

TEST_F(UiPlugins, ChosenItemsReachThePage) {
  const auto rid = menu(
      {{"items", {{{"id", "wrap"}, {"checked", false}}, {{"id", "off"}, {"enabled", false}}}}});
  // The main window listens for menu events, so activations reach its page as scripts.
  runtime_.listeners().listen("hull://menu", hull::EventTarget{}, "main", 41);
  auto root = runtime_.resources().get_as<hull::MenuNode>("main", rid, "").value();
  // Activating a check item flips it, here from false to true, and sends its id to the page.
  runtime_.menu_item_activated(root->find("wrap"));
  EXPECT_TRUE(root->find("wrap")->checked);
  runtime_.menu_item_activated(root->find("off"));  // a disabled item does nothing
  // The disabled item sent nothing, so exactly one script was run.
  ASSERT_EQ(runtime_.scripts.size(), 1u);
  EXPECT_NE(runtime_.scripts[0].second.find(R"({"id":"wrap"})"), std::string::npos)
      << runtime_.scripts[0].second;
}

TEST_F(UiPlugins, PopupsAndOtherDesktopsMenus) {
  const auto rid = menu(json::object());
  ok("menu", "popup", {{"rid", rid}, {"at", {{"x", 10}, {"y", 20}, {"type", "Physical"}}}});
  ok("menu", "popup", {{"rid", rid}, {"window", "second"}});
  ASSERT_EQ(runtime_.popups.size(), 2u);
  // A physical position is divided by the window's scale factor of 2: 10, 20 becomes 5, 10.
  EXPECT_EQ(runtime_.popups[0].at, (std::pair<double, double>{5, 10}));  // scale factor 2
  EXPECT_EQ(runtime_.popups[1].window, "second");
  // Without "at" the popup carries no position.
  EXPECT_FALSE(runtime_.popups[1].at);
  EXPECT_EQ(error("menu", "popup", json{{"rid", rid}, {"window", "nope"}}),
            "invalid args `window` for command `popup`: there is no window with the label nope");
  for (const char* command :
       {"set_as_app_menu", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    // These commands answer with null here and set no window menu, as the check after the loop
    // shows.
    EXPECT_EQ(ok("menu", command, {{"rid", rid}}), json()) << command;
  }
  EXPECT_TRUE(runtime_.window_menus.empty());
  // The default menu has four top-level entries, the second of them "Edit".
  const auto standard = ok("menu", "create_default", json::object());
  const auto items = ok("menu", "items", {{"rid", standard[0]}});
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(ok("menu", "text", {{"rid", items[1][0]}}), "Edit");
}

TEST_F(UiPlugins, TrayIconsByIdAndResource) {
  const auto menu_rid = menu({{"items", {{{"id", "show"}}}}});
  // new answers with the resource id and the tray id; the icon uses the same tiny byte form as the
  // image helper, 2 x 2 here.
  const auto tray = ok("tray", "new",
                       {{"options",
                         {{"id", "main-tray"},
                          {"tooltip", "Faktúry"},
                          {"title", "Tallvik"},
                          {"menu", menu_rid},
                          {"icon", {'I', 2, 2, 1, 2, 3, 4}}}}});
  EXPECT_EQ(tray[1], "main-tray");
  const auto& shown = runtime_.trays.at("main-tray");
  EXPECT_EQ(shown.tooltip, "Faktúry");
  EXPECT_EQ(shown.icon->width, 2u);
  EXPECT_EQ(shown.menu->items.at(0)->id, "show");
  // get_by_id gives back the same pair, or null for an unknown id.
  EXPECT_EQ(ok("tray", "get_by_id", {{"id", "main-tray"}}), tray);
  EXPECT_EQ(ok("tray", "get_by_id", {{"id", "other"}}), json());

  // The folder for icon pictures must be absolute; a relative one is refused.
  EXPECT_EQ(error("tray", "set_temp_dir_path", json{{"rid", tray[0]}, {"path", "icons"}}),
            "invalid args `path` for command `set_temp_dir_path`: the folder for tray icon "
            "pictures must be an absolute path, not \"icons\"");
  ok("tray", "set_temp_dir_path", {{"rid", tray[0]}, {"path", "/tmp/icons"}});
  EXPECT_EQ(runtime_.trays.at("main-tray").temp_dir, "/tmp/icons");
  ok("tray", "set_title", {{"rid", tray[0]}, {"title", "Nový"}});
  ok("tray", "set_visible", {{"rid", tray[0]}, {"visible", false}});
  ok("tray", "set_menu", {{"rid", tray[0]}, {"menu", nullptr}});
  EXPECT_EQ(runtime_.trays.at("main-tray").title, "Nový");
  EXPECT_FALSE(runtime_.trays.at("main-tray").visible);
  EXPECT_FALSE(runtime_.trays.at("main-tray").menu);
  EXPECT_EQ(error("tray", "new", json{{"options", {{"id", "main-tray"}}}}),
            "invalid args `options` for command `new`: there is already a tray icon with the id "
            "main-tray");

  // The desktop refuses: the page hears why, and nothing half-made stays behind.
  runtime_.tray_outcome = hull::Error{"tray icons need the library x"};
  // A refusal from the desktop reaches the page with its own text, without the "invalid args"
  // prefix.
  EXPECT_EQ(error("tray", "new", json{{"options", {{"id", "second"}}}}),
            "tray icons need the library x");
  // The refused tray is not registered under its id.
  EXPECT_EQ(ok("tray", "get_by_id", {{"id", "second"}}), json());
  // A change to an existing tray fails the same way and leaves its title as it was.
  EXPECT_EQ(error("tray", "set_title", json{{"rid", tray[0]}, {"title", "X"}}),
            "tray icons need the library x");
  EXPECT_EQ(runtime_.trays.at("main-tray").title, "Nový");
  // Restores success so the removal below runs normally.
  runtime_.tray_outcome = {};

  ok("tray", "remove_by_id", {{"id", "main-tray"}});
  EXPECT_FALSE(runtime_.trays.contains("main-tray"));
  // A second removal finds no tray with that id.
  EXPECT_EQ(error("tray", "remove_by_id", json{{"id", "main-tray"}}),
            "invalid args `id` for command `remove_by_id`: there is no tray icon with the id "
            "main-tray");
}

// CmdOrCtrl and CommandOrControl become Control, Option becomes Alt, Return becomes Enter, "+"
// after a "+" is the Plus key, and KeyA and Digit5 become A and 5. Case and spaces around "+" do
// not matter, and F keys run from F1 to F24.
TEST(Accelerator, ReadsTheCommonForms) {
  using A = hull::Accelerator;
  const struct {
    const char* text;
    unsigned modifiers;
    const char* key;
  } good[] = {
      {"CmdOrCtrl+S", A::Control, "S"},   {"ctrl+shift+z", A::Control | A::Shift, "Z"},
      {"Alt+F4", A::Alt, "F4"},           {"F24", 0, "F24"},
      {"Super+Space", A::Super, "Space"}, {"Ctrl + Return", A::Control, "Enter"},
      {"Ctrl++", A::Control, "Plus"},     {"Shift+KeyA", A::Shift, "A"},
      {"Option+Digit5", A::Alt, "5"},     {"CommandOrControl+PageDown", A::Control, "PageDown"},
  };
  for (const auto& c : good) {
    const auto parsed = A::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value(), (A{c.modifiers, c.key})) << c.text;
  }
  // to_string prints the modifiers in a fixed order, so "shift+ctrl" comes out as "Ctrl+Shift".
  EXPECT_EQ(A::parse("shift+ctrl+s").value().to_string(), "Ctrl+Shift+S");
  // The text is split on "+", so an empty string or a trailing "+" leaves an empty part. The key
  // must come last, a modifier alone is not a key, and a non-ASCII letter is refused.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"", "invalid accelerator \"\": an empty part between \"+\" signs"},
      {"Ctrl+", "invalid accelerator \"Ctrl+\": an empty part between \"+\" signs"},
      {"Ctrl", "invalid accelerator \"Ctrl\": \"Ctrl\" is not a key"},
      {"S+Ctrl", "invalid accelerator \"S+Ctrl\": \"S\" is not a modifier"},
      {"F0", "invalid accelerator \"F0\": \"F0\" is not a key"},
      {"F25", "invalid accelerator \"F25\": \"F25\" is not a key"},
      {"Ctrl+Ž", "invalid accelerator \"Ctrl+Ž\": \"Ž\" is not a key"},
  };
  for (const auto& c : bad) {
    const auto parsed = A::parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

// Reads the whole file as binary; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageDecoding, ReadsPngAndIcoAndRefusesBrokenBytes) {
  const auto png = read_file(std::string(ICONS_DIR) + "/32x32.png");
  ASSERT_GT(png.size(), 100u);
  const auto decoded = hull::gtk::decode_image_bytes(png);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded.value().width, 32u);
  // A 32 x 32 PNG decodes to 32 * 32 * 4 = 4096 bytes of RGBA.
  EXPECT_EQ(decoded.value().rgba.size(), 32u * 32 * 4);

  // The program's own Windows icon: ICO is read too.
  const auto ico = hull::gtk::decode_image_bytes(read_file(std::string(ICONS_DIR) + "/icon.ico"));
  ASSERT_TRUE(ico) << ico.error().message;
  EXPECT_GE(ico.value().width, 16u);
  // The ICO may hold several sizes, so only a lower bound is checked, along with four bytes for
  // each pixel.
  EXPECT_EQ(ico.value().rgba.size(), std::size_t{ico.value().width} * ico.value().height * 4);

  // A JPEG cut short: the loader would fill the missing part with grey.
  gchar* jpeg_data = nullptr;
  gsize jpeg_size = 0;
  // A JPEG is made at run time by re-encoding the 128 x 128 PNG through gdk-pixbuf.
  GdkPixbuf* source =
      gdk_pixbuf_new_from_file((std::string(ICONS_DIR) + "/128x128.png").c_str(), nullptr);
  ASSERT_TRUE(source);
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(source, &jpeg_data, &jpeg_size, "jpeg", nullptr, nullptr));
  g_object_unref(source);
  // The buffer from gdk-pixbuf is copied into the vector before g_free releases it.
  const std::vector<std::uint8_t> jpeg(jpeg_data, jpeg_data + jpeg_size);
  g_free(jpeg_data);
  const auto whole_jpeg = hull::gtk::decode_image_bytes(jpeg);
  ASSERT_TRUE(whole_jpeg) << whole_jpeg.error().message;
  // The whole JPEG must decode, so the refusal of the cut copy below is due only to its missing
  // quarter.
  EXPECT_EQ(whole_jpeg.value().width, 128u);
  const std::vector<std::uint8_t> cut_jpeg(jpeg.begin(),
                                           jpeg.begin() + static_cast<long>(jpeg.size() * 3 / 4));

  const std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  std::vector<std::uint8_t> scrambled = png;
  // Flips bits in every seventh byte after the first 40, so the file keeps its start but its
  // content is broken.
  for (std::size_t i = 40; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5a;
  // Only the first 8 bytes of the PNG.
  const std::vector<std::uint8_t> header_only(png.begin(), png.begin() + 8);
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  for (const auto& bytes :
       {cut, cut_jpeg, scrambled, header_only, text, std::vector<std::uint8_t>{}}) {
    const auto result = hull::gtk::decode_image_bytes(bytes);
    ASSERT_FALSE(result) << bytes.size();
    EXPECT_TRUE(result.error().message.starts_with("the bytes are not an image that can be read"))
        << result.error().message;
  }
}

TEST(ImageDecoding, RowsBecomeTightRgba) {
  // Two RGB pixels per row, rows padded to 8 bytes, the last row unpadded.
  const std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};
  // Two rows of two RGB pixels with an 8-byte stride, so the input is 8 + 2 * 3 = 14 bytes long;
  // each pixel gains an alpha of 255.
  const auto image = hull::rgba_from_rows(rows, 2, 2, 8, 3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image.value().rgba,
            (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
  // 13 bytes are one short of the last row.
  EXPECT_FALSE(hull::rgba_from_rows(std::span(rows).first(13), 2, 2, 8, 3));
  // A stride of 5 is shorter than a row's 6 bytes of pixels, so it is refused.
  EXPECT_FALSE(hull::rgba_from_rows(rows, 2, 2, 5, 3));
}

}  // namespace
