// The shell's page-side interface: window.__HULL__. Everything here is a thin layer over the
// bridge's invoke; the shell does the work.
(() => {
  const internals = window.__HULL_INTERNALS__;
  if (!internals || window.__HULL__) return;
  const { invoke, transformCallback, unregisterCallback } = internals;
  const metadata = internals.metadata ?? {
    currentWindow: { label: "main" },
    currentWebview: { windowLabel: "main", label: "main" },
  };
  const freeze = (object) => Object.freeze(object);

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

  const currentWindow = windowHandle(metadata.currentWindow.label);
  const currentWebview = webviewHandle(metadata.currentWebview.label, metadata.currentWebview.windowLabel);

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

  // Our members can be neither replaced nor removed, but the object stays open so that each
  // plug-in's script can add its own member the same way.
  const api = {};
  const members = {
    core: freeze({ invoke, transformCallback }),
    event,
    window: freeze({ getCurrentWindow: () => currentWindow }),
    webview: freeze({ getCurrentWebview: () => currentWebview }),
    app,
    path,
  };
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(api, name, { value, enumerable: true });
  }
  Object.defineProperty(window, "__HULL__", { value: api, enumerable: true });
})();
