// Test hooks of the end-to-end driver. Injected only when the shell runs under the driver.
(() => {
  if (window.driver || location.origin !== "hull://localhost") return;
  const route = (name) => "/__driver/" + name;
  const syncRequest = (method, name, body) => {
    const request = new XMLHttpRequest();
    request.open(method, route(name), false);
    request.send(body === undefined ? null : body);
    if (request.status !== 200) throw new Error("driver route " + name + " failed: " + request.status);
    return JSON.parse(request.responseText);
  };
  const fetchOk = async (url, init) => {
    const response = await fetch(url, init);
    if (!response.ok) throw new Error(url + " failed: " + response.status);
    return response;
  };
  Object.defineProperty(window, "driver", {
    value: Object.freeze({
      dialogs: () => syncRequest("GET", "dialogs"),
      // Starts the scenario once more, from its beginning, in the next page this web view loads
      // (after a reload); the runs tell themselves apart by what they leave in sessionStorage.
      runAgainInNextPage: () => { syncRequest("POST", "run-again"); },
      // Every address the shell kept a frame of the page from going to, oldest first.
      refusedNavigations: () => syncRequest("GET", "refused-navigations"),
      chooseFile: (path) => {
        syncRequest("POST", "choose-file", JSON.stringify(path === undefined ? null : path));
      },
      // A click made by the pointer, so it carries a user gesture (file choosers need one).
      // Resolves once the element's own click handlers have run.
      click: (selector) =>
        new Promise((resolve, reject) => {
          const element = document.querySelector(selector);
          if (!element) throw new Error("no element matches " + selector);
          element.scrollIntoView({ block: "center" });
          const box = element.getBoundingClientRect();
          // Only bounds a failure: a loaded machine (two cores, tests in parallel) can take seconds.
          const timer = setTimeout(() => reject(new Error("the click on " + selector + " never arrived")), 30000);
          element.addEventListener("click", () => { clearTimeout(timer); setTimeout(resolve, 0); },
                                   { once: true, capture: true });
          syncRequest("POST", "click", JSON.stringify({ x: box.left + box.width / 2, y: box.top + box.height / 2 }));
        }),
      // Drags files with the real pointer from a small window of the driver's and drops them on
      // the page at (x, y), through the window system's drag and drop.
      dragFiles: (paths, x = 300, y = 300) => {
        syncRequest("POST", "drag-files", JSON.stringify({ paths, x, y }));
      },
      // Where a shown menu item with that text is on the screen ({x, y}), or null.
      menuItem: (text) => syncRequest("GET", "menu-item?text=" + encodeURIComponent(text)),
      // A real click through the window system at a point of the screen.
      pointerClick: (point) => {
        syncRequest("POST", "pointer-click", JSON.stringify(point));
      },
      // Real key presses through the window system: X key names, pressed in order, released.
      pressKeys: (...keys) => {
        syncRequest("POST", "press-keys", JSON.stringify(keys));
      },
      windowOrigin: () => syncRequest("GET", "window-origin"),
      download: async () => (await fetchOk(route("download"))).json(),
      readFile: async (path) =>
        (await fetchOk(route("read?path=" + encodeURIComponent(path)))).arrayBuffer(),
      writeFile: async (name, data) =>
        (await fetchOk(route("write?name=" + encodeURIComponent(name)), { method: "POST", body: data })).json(),
    }),
  });
})();
