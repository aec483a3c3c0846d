// The shell's page-side interface: window.__HULL__. Everything here is a thin layer over the
// bridge's invoke; the shell does the work. Loaded without the shell (a page's own tests in a
// plain browser), it still builds the object: calls then fail unless the page mocks them
// (__HULL__.mocks).
(() => {
  if (window.__HULL__) return;
  const internals = window.__HULL_INTERNALS__ ?? {};
  const freeze = (object) => Object.freeze(object);

  // ---- calls, and the mocks that can stand in for the shell -------------------------------------
  let mockedIpc = null;
  let mockedWindows = null; // {current, all}
  const noShell = () => Promise.reject(new Error("this page does not run in the shell"));
  const invoke = (cmd, args = {}, options) =>
    mockedIpc
      ? Promise.resolve().then(() => mockedIpc(cmd, args, options))
      : internals.invoke
        ? internals.invoke(cmd, args, options)
        : noShell();
  const localCallbacks = new Map();
  const transformCallback =
    internals.transformCallback ??
    ((callback, once = false) => {
      let id;
      do id = crypto.getRandomValues(new Uint32Array(1))[0];
      while (id === 0 || localCallbacks.has(id) || "_" + id in window);
      Object.defineProperty(window, "_" + id, {
        configurable: true,
        value: (result) => {
          if (once) delete window["_" + id];
          return callback?.(result);
        },
      });
      localCallbacks.set(id, true);
      return id;
    });
  const unregisterCallback =
    internals.unregisterCallback ??
    ((id) => {
      localCallbacks.delete(id);
      delete window["_" + id];
    });
  const shellMetadata = internals.metadata ?? {
    currentWindow: { label: "main" },
    currentWebview: { windowLabel: "main", label: "main" },
  };

  // ---- events ----------------------------------------------------------------------------------
  // A target names who hears an event: {kind: "Any"}, {kind: "AnyLabel", label},
  // {kind: "Window", label} or {kind: "Webview", label}. A bare string means any window or web
  // view with that label.
  const anyTarget = freeze({ kind: "Any" });
  const toTarget = (target) =>
    target === undefined ? anyTarget : typeof target === "string" ? { kind: "AnyLabel", label: target } : target;

  // The shell delivers each event by calling the handler's callback with {event, id, payload}.
  async function listen(event, handler, options) {
    const handlerId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", { event, target: toTarget(options?.target), handler: handlerId });
    } catch (error) {
      unregisterCallback(handlerId);
      throw error;
    }
    let listening = true;
    return async () => {
      if (!listening) return;
      listening = false;
      unregisterCallback(handlerId);
      await invoke("plugin:event|unlisten", { event, eventId });
    };
  }

  async function once(event, handler, options) {
    let fired = false;
    let unlisten;
    unlisten = await listen(
      event,
      (delivered) => {
        if (fired) return;
        fired = true;
        unlisten?.();
        handler(delivered);
      },
      options,
    );
    // The event may have come in while the shell was still confirming the listener.
    if (fired) unlisten();
    return unlisten;
  }

  const emit = (event, payload) => invoke("plugin:event|emit", { event, payload });
  const emitTo = (target, event, payload) => invoke("plugin:event|emit_to", { target: toTarget(target), event, payload });

  const event = freeze({ listen, once, emit, emitTo });

  // ---- windows and web views ---------------------------------------------------------------------
  const snakeCase = (name) => name.replace(/[A-Z]/g, (letter) => "_" + letter.toLowerCase());

  const windowQueries = [
    "title", "innerSize", "outerSize", "innerPosition", "outerPosition", "scaleFactor", "isMaximized",
    "isMinimized", "isFullscreen", "isFocused", "isDecorated", "isResizable", "isVisible", "theme",
  ];

  function windowHandle(label) {
    const handle = { label };
    for (const name of windowQueries) {
      handle[name] = () => invoke("plugin:window|" + snakeCase(name), { label });
    }
    const target = freeze({ kind: "Window", label });
    handle.listen = (name, handler) => listen(name, handler, { target });
    handle.once = (name, handler) => once(name, handler, { target });
    return freeze(handle);
  }

  const dragDropEvents = [
    ["hull://drag-enter", "enter"],
    ["hull://drag-over", "over"],
    ["hull://drag-drop", "drop"],
    ["hull://drag-leave", "leave"],
  ];

  function webviewHandle(label, windowLabel) {
    const target = freeze({ kind: "Webview", label });
    // One handler for the four stages of a drag; the stage arrives as payload.type.
    async function onDragDropEvent(handler) {
      const unlisteners = await Promise.all(
        dragDropEvents.map(([name, type]) =>
          listen(name, (delivered) => handler({ ...delivered, payload: { ...delivered.payload, type } }), { target }),
        ),
      );
      return async () => {
        await Promise.all(unlisteners.map((unlisten) => unlisten()));
      };
    }
    return freeze({
      label,
      windowLabel,
      position: () => invoke("plugin:webview|webview_position", { label }),
      size: () => invoke("plugin:webview|webview_size", { label }),
      listen: (name, handler) => listen(name, handler, { target }),
      once: (name, handler) => once(name, handler, { target }),
      onDragDropEvent,
    });
  }

  const currentWindow = () =>
    mockedWindows ? windowHandle(mockedWindows.current) : windowHandle(shellMetadata.currentWindow.label);
  const currentWebview = () =>
    mockedWindows
      ? webviewHandle(mockedWindows.current, mockedWindows.current)
      : webviewHandle(shellMetadata.currentWebview.label, shellMetadata.currentWebview.windowLabel);
  const getAllWindows = async () =>
    (mockedWindows ? mockedWindows.all : await invoke("plugin:window|get_all_windows")).map(windowHandle);

  // ---- application and paths ---------------------------------------------------------------------
  const app = freeze({
    getName: () => invoke("plugin:app|name"),
    getVersion: () => invoke("plugin:app|version"),
    getIdentifier: () => invoke("plugin:app|identifier"),
    getHullVersion: () => invoke("plugin:app|hull_version"),
    getBundleType: () => invoke("plugin:app|bundle_type"),
  });

  const path = freeze({
    join: (...paths) => invoke("plugin:path|join", { paths }),
    dirname: (path) => invoke("plugin:path|dirname", { path }),
    basename: (path, ext) => invoke("plugin:path|basename", { path, ext }),
    extname: (path) => invoke("plugin:path|extname", { path }),
    normalize: (path) => invoke("plugin:path|normalize", { path }),
    resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
    isAbsolute: (path) => invoke("plugin:path|is_absolute", { path }),
  });

  // ---- screen measures ---------------------------------------------------------------------------
  // Logical pixels are physical pixels divided by the scale factor.
  class LogicalSize {
    type = "Logical";
    constructor(width, height) {
      this.width = width;
      this.height = height;
    }
    toLogical() {
      return new LogicalSize(this.width, this.height);
    }
    toPhysical(scaleFactor) {
      return new PhysicalSize(Math.round(this.width * scaleFactor), Math.round(this.height * scaleFactor));
    }
  }
  class PhysicalSize {
    type = "Physical";
    constructor(width, height) {
      this.width = width;
      this.height = height;
    }
    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
    }
    toPhysical() {
      return new PhysicalSize(this.width, this.height);
    }
  }
  class LogicalPosition {
    type = "Logical";
    constructor(x, y) {
      this.x = x;
      this.y = y;
    }
    toLogical() {
      return new LogicalPosition(this.x, this.y);
    }
    toPhysical(scaleFactor) {
      return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor));
    }
  }
  class PhysicalPosition {
    type = "Physical";
    constructor(x, y) {
      this.x = x;
      this.y = y;
    }
    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
    }
    toPhysical() {
      return new PhysicalPosition(this.x, this.y);
    }
  }
  const dpi = freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  // ---- resources: what the shell keeps for this page by id -------------------------------------
  class Resource {
    #rid;
    constructor(rid) {
      this.#rid = rid;
    }
    get rid() {
      return this.#rid;
    }
    // Drops this page's hold on it; whatever shows it (a menu bar, a tray icon) keeps showing it.
    async close() {
      await invoke("plugin:resources|close", { rid: this.#rid });
    }
  }

  const toBytes = (value) =>
    value instanceof ArrayBuffer
      ? new Uint8Array(value)
      : ArrayBuffer.isView(value)
        ? new Uint8Array(value.buffer, value.byteOffset, value.byteLength)
        : Uint8Array.from(value);

  class Image extends Resource {
    // RGBA bytes, 4 per pixel, rows top to bottom.
    static async new(rgba, width, height) {
      return new Image(await invoke("plugin:image|new", { rgba: Array.from(toBytes(rgba)), width, height }));
    }
    // The bytes of a PNG, JPEG or ICO file; they travel as they are.
    static async fromBytes(bytes) {
      return new Image(await invoke("plugin:image|from_bytes", toBytes(bytes)));
    }
    static async fromPath(path) {
      return new Image(await invoke("plugin:image|from_path", { path }));
    }
    async rgba() {
      return new Uint8Array(await invoke("plugin:image|rgba", { rid: this.rid }));
    }
    async size() {
      return invoke("plugin:image|size", { rid: this.rid });
    }
  }

  // An icon as the shell takes it: an Image's id, or the bytes of an image file.
  const iconArg = (icon) =>
    icon === undefined || icon === null
      ? icon
      : icon instanceof Image
        ? icon.rid
        : typeof icon === "number"
          ? icon
          : Array.from(toBytes(icon));

  const positionArg = (at) =>
    at === undefined || at === null ? undefined : { x: at.x, y: at.y, type: at.type ?? "Logical" };

  // ---- menus -------------------------------------------------------------------------------------
  // The shell tells of a chosen item by the event "hull://menu" with {id}; the actions the page
  // gave its items wait here by item id.
  const menuActions = new Map();
  let menuListener = null;
  const hearMenus = () => {
    menuListener ??= listen("hull://menu", (event) => menuActions.get(event.payload.id)?.(event.payload.id));
    return menuListener;
  };
  let nextItemId = 0;
  const pageItemId = () => "page-item-" + crypto.getRandomValues(new Uint32Array(1))[0] + "-" + nextItemId++;

  // Options as the shell reads them; nested items become ids or options in turn.
  async function menuOptions(options = {}) {
    const { action, items, icon, item, ...rest } = options;
    const out = { ...rest };
    if (action) {
      out.id ??= pageItemId();
      menuActions.set(out.id, action);
      await hearMenus();
    }
    if (icon !== undefined) out.icon = iconArg(icon);
    if (item !== undefined) out.item = item;
    if (items !== undefined) out.items = await itemArgs(items);
    return out;
  }

  async function itemArgs(items) {
    const list = Array.isArray(items) ? items : [items];
    return Promise.all(
      list.map(async (entry) => (entry instanceof MenuItemBase ? [entry.rid, entry.kind] : menuOptions(entry))),
    );
  }

  class MenuItemBase extends Resource {
    #id;
    #kind;
    constructor(rid, id, kind) {
      super(rid);
      this.#id = id;
      this.#kind = kind;
    }
    get id() {
      return this.#id;
    }
    get kind() {
      return this.#kind;
    }
    static async create(Kind, kind, options) {
      const [rid, id] = await invoke("plugin:menu|new", { kind, options: await menuOptions(options) });
      return new Kind(rid, id, kind);
    }
  }

  // Text, enabled state, key binding: every item but a separator has them.
  class MenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create(this, "MenuItem", options);
    }
    text() {
      return invoke("plugin:menu|text", { rid: this.rid });
    }
    async setText(text) {
      await invoke("plugin:menu|set_text", { rid: this.rid, text });
    }
    isEnabled() {
      return invoke("plugin:menu|is_enabled", { rid: this.rid });
    }
    async setEnabled(enabled) {
      await invoke("plugin:menu|set_enabled", { rid: this.rid, enabled });
    }
    async setAccelerator(accelerator) {
      await invoke("plugin:menu|set_accelerator", { rid: this.rid, accelerator: accelerator ?? null });
    }
  }

  class CheckMenuItem extends MenuItem {
    static new(options) {
      return MenuItemBase.create(this, "Check", { checked: false, ...options });
    }
    isChecked() {
      return invoke("plugin:menu|is_checked", { rid: this.rid });
    }
    async setChecked(checked) {
      await invoke("plugin:menu|set_checked", { rid: this.rid, checked });
    }
  }

  class IconMenuItem extends MenuItem {
    static new(options) {
      return MenuItemBase.create(this, "Icon", options);
    }
    async setIcon(icon) {
      await invoke("plugin:menu|set_icon", { rid: this.rid, icon: iconArg(icon) ?? null });
    }
  }

  // item: "Separator", "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo", "Minimize",
  // "Maximize", "Fullscreen", "Hide", "HideOthers", "ShowAll", "CloseWindow", "Quit", "About",
  // "Services"; the desktop carries out what they do.
  class PredefinedMenuItem extends MenuItem {
    static new(options) {
      return MenuItemBase.create(this, "Predefined", options);
    }
  }

  const kinds = {
    MenuItem,
    Check: CheckMenuItem,
    Icon: IconMenuItem,
    Predefined: PredefinedMenuItem,
  };
  const fromHandle = (handle) =>
    handle === null ? null : new (handle[1] === "Menu" ? Menu : handle[1] === "Submenu" ? Submenu : kinds[handle[1]])(handle[0], handle[2], handle[1]);

  // What menus and submenus share: their items.
  const holding = (Base) =>
    class extends Base {
      async append(items) {
        await invoke("plugin:menu|append", { rid: this.rid, items: await itemArgs(items) });
      }
      async prepend(items) {
        await invoke("plugin:menu|prepend", { rid: this.rid, items: await itemArgs(items) });
      }
      async insert(items, position) {
        await invoke("plugin:menu|insert", { rid: this.rid, items: await itemArgs(items), position });
      }
      async remove(item) {
        await invoke("plugin:menu|remove", { rid: this.rid, item: [item.rid, item.kind] });
      }
      async removeAt(position) {
        return fromHandle(await invoke("plugin:menu|remove_at", { rid: this.rid, position }));
      }
      async items() {
        return (await invoke("plugin:menu|items", { rid: this.rid })).map(fromHandle);
      }
      async get(id) {
        return fromHandle(await invoke("plugin:menu|get", { rid: this.rid, id }));
      }
      // At a point of the window's page (LogicalPosition, PhysicalPosition or {x, y} in logical
      // pixels), or where the pointer is.
      async popup(at, window) {
        await invoke("plugin:menu|popup", { rid: this.rid, at: positionArg(at), window: window?.label ?? window });
      }
    };

  class Submenu extends holding(MenuItem) {
    static new(options) {
      return MenuItemBase.create(this, "Submenu", options);
    }
    async setIcon(icon) {
      await invoke("plugin:menu|set_icon", { rid: this.rid, icon: iconArg(icon) ?? null });
    }
  }

  class Menu extends holding(MenuItemBase) {
    static new(options) {
      return MenuItemBase.create(this, "Menu", options);
    }
    static async default() {
      const [rid, id] = await invoke("plugin:menu|create_default");
      return new Menu(rid, id, "Menu");
    }
    async setAsWindowMenu(window) {
      await invoke("plugin:menu|set_as_window_menu", { rid: this.rid, window: window?.label ?? window });
    }
    // Menus of another desktop's application bar: nothing to do on this one.
    async setAsAppMenu() {
      await invoke("plugin:menu|set_as_app_menu", { rid: this.rid });
    }
    async setAsWindowsMenuForNSApp() {
      await invoke("plugin:menu|set_as_windows_menu_for_nsapp", { rid: this.rid });
    }
    async setAsHelpMenuForNSApp() {
      await invoke("plugin:menu|set_as_help_menu_for_nsapp", { rid: this.rid });
    }
  }

  const menu = freeze({ Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem });

  // ---- tray --------------------------------------------------------------------------------------
  // The shell tells of what happens to a tray icon by the event "hull://tray" with {id, type, ...}.
  const trayActions = new Map();
  let trayListener = null;
  const hearTrays = () => {
    trayListener ??= listen("hull://tray", (event) => trayActions.get(event.payload.id)?.(event.payload));
    return trayListener;
  };

  class TrayIcon extends Resource {
    #id;
    constructor(rid, id) {
      super(rid);
      this.#id = id;
    }
    get id() {
      return this.#id;
    }
    // options: {id, icon, tooltip, title, menu, showMenuOnLeftClick, iconAsTemplate,
    // tempDirPath, action}
    static async new(options = {}) {
      const { action, icon, menu: trayMenu, ...rest } = options;
      // The desktop may act on the icon as soon as it exists: the action waits before it does.
      if (action) {
        rest.id ??= "page-tray-" + crypto.getRandomValues(new Uint32Array(1))[0];
        trayActions.set(rest.id, action);
        await hearTrays();
      }
      try {
        const [rid, id] = await invoke("plugin:tray|new", {
          options: { ...rest, icon: iconArg(icon), menu: trayMenu?.rid },
        });
        return new TrayIcon(rid, id);
      } catch (error) {
        if (action) trayActions.delete(rest.id);
        throw error;
      }
    }
    static async getById(id) {
      const handle = await invoke("plugin:tray|get_by_id", { id });
      return handle === null ? null : new TrayIcon(handle[0], handle[1]);
    }
    static async removeById(id) {
      trayActions.delete(id);
      await invoke("plugin:tray|remove_by_id", { id });
    }
    async setIcon(icon) {
      await invoke("plugin:tray|set_icon", { rid: this.rid, icon: iconArg(icon) ?? null });
    }
    async setMenu(trayMenu) {
      await invoke("plugin:tray|set_menu", { rid: this.rid, menu: trayMenu?.rid ?? null });
    }
    async setTooltip(tooltip) {
      await invoke("plugin:tray|set_tooltip", { rid: this.rid, tooltip: tooltip ?? null });
    }
    async setTitle(title) {
      await invoke("plugin:tray|set_title", { rid: this.rid, title: title ?? null });
    }
    async setVisible(visible) {
      await invoke("plugin:tray|set_visible", { rid: this.rid, visible });
    }
    async setTempDirPath(path) {
      await invoke("plugin:tray|set_temp_dir_path", { rid: this.rid, path: path ?? null });
    }
    async setIconAsTemplate(asTemplate) {
      await invoke("plugin:tray|set_icon_as_template", { rid: this.rid, asTemplate });
    }
    async setShowMenuOnLeftClick(onLeft) {
      await invoke("plugin:tray|set_show_menu_on_left_click", { rid: this.rid, onLeft });
    }
  }

  const tray = freeze({ TrayIcon });

  // ---- mocks: the page's own tests, without the shell -----------------------------------------
  const mocks = freeze({
    // Every call goes to handler(cmd, args) instead of the shell; its value (or the promise it
    // returns) answers the call, and what it throws rejects it.
    mockIPC: (handler) => {
      mockedIpc = handler;
    },
    // The page is in window `current`; these are all the windows there are.
    mockWindows: (current, ...others) => {
      mockedWindows = { current, all: [current, ...others] };
    },
    clearMocks: () => {
      mockedIpc = null;
      mockedWindows = null;
    },
  });

  // Our members can be neither replaced nor removed, but the object stays open so that each
  // plug-in's script can add its own member the same way.
  const api = {};
  const members = {
    core: freeze({ invoke, transformCallback }),
    event,
    window: freeze({ getCurrentWindow: currentWindow, getAllWindows }),
    webview: freeze({ getCurrentWebview: currentWebview }),
    app,
    path,
    dpi,
    image: freeze({ Image }),
    menu,
    tray,
    mocks,
  };
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(api, name, { value, enumerable: true });
  }
  Object.defineProperty(window, "__HULL__", { value: api, enumerable: true });
})();
