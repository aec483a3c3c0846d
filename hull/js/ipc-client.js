// The page's end of the IPC transport: window.__HULL_INTERNALS__.invoke(cmd, args) POSTs the call
// to the shell's IPC origin and settles with the shell's answer.
(() => {
  // Only our own pages get the bridge: a page from anywhere else must not reach the commands.
  const ownOrigins = ["hull://localhost", "http://hull.localhost"];
  if (window.__HULL_INTERNALS__ || !ownOrigins.includes(location.origin)) return;

  // Replaced by the shell at injection with this run's key. It lives only in this closure; page
  // script never sees it as a property.
  const invokeKey = "__HULL_INVOKE_KEY__";
  const ipcBase = location.protocol === "http:" ? "http://ipc.localhost/" : "ipc://localhost/";

  // Taken before the page's own scripts run, so a page that replaces them cannot read the key.
  const fetch = window.fetch.bind(window);
  const Headers = window.Headers;
  const { entries } = Object;
  const getRandomValues = crypto.getRandomValues.bind(crypto);
  const { defineProperty } = Object;
  const { parse: parseJson, stringify } = JSON;

  const callbackName = (id) => "_" + id;

  function transformCallback(callback, once = false) {
    let id;
    do id = getRandomValues(new Uint32Array(1))[0];
    while (id === 0 || callbackName(id) in window);
    const name = callbackName(id);
    defineProperty(window, name, {
      configurable: true,
      value: (result) => {
        if (once) delete window[name];
        return callback ? callback(result) : undefined;
      },
    });
    return id;
  }

  function unregisterCallback(id) {
    delete window[callbackName(id)];
  }

  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  async function readAnswer(response, cmd) {
    const verdict = response.headers.get("Hull-Response");
    if (verdict !== "ok" && verdict !== "error") {
      throw new Error(`IPC call ${cmd} was not answered (status ${response.status})`);
    }
    const type = response.headers.get("Content-Type") || "";
    const value = type.startsWith("application/octet-stream")
      ? await response.arrayBuffer()
      : await response.text().then((text) => (text === "" ? null : parseJson(text)));
    return { ok: verdict === "ok", value };
  }

  function invoke(cmd, args = {}, options) {
    return new Promise((resolve, reject) => {
      // One pair of ids per call: the shell learns where an answer belongs, and both entries go
      // away as soon as the call settles, whichever way the answer arrives.
      let callback, error;
      const settle = (fn) => (value) => {
        unregisterCallback(callback);
        unregisterCallback(error);
        fn(value);
      };
      const onOk = settle(resolve);
      const onError = settle(reject);
      callback = transformCallback(onOk, true);
      error = transformCallback(onError, true);

      const bytes = isBytes(args);
      // The engine reads the request's options by property lookups that fall through to the
      // prototype when a member is missing; a getter a page put on Object.prototype would then
      // see these objects, key included. So they have no prototype, and the key travels inside
      // a Headers object, which keeps its entries to itself.
      const fields = { __proto__: null };
      for (const [name, value] of entries(options?.headers ?? {})) fields[name] = value;
      fields["Content-Type"] = bytes ? "application/octet-stream" : "application/json";
      fields["Hull-Callback"] = String(callback);
      fields["Hull-Error"] = String(error);
      fields["Hull-Invoke-Key"] = invokeKey;
      fetch(ipcBase + encodeURIComponent(cmd), {
        __proto__: null,
        method: "POST",
        body: bytes ? args : stringify(args),
        headers: new Headers(fields),
      })
        .then((response) => readAnswer(response, cmd))
        .then(
          ({ ok, value }) => (ok ? onOk : onError)(value),
          (failure) => onError(failure instanceof Error ? failure : new Error(String(failure))),
        );
    });
  }

  const internals = {};
  for (const [name, value] of Object.entries({ invoke, transformCallback, unregisterCallback })) {
    defineProperty(internals, name, { value, enumerable: true });
  }
  defineProperty(window, "__HULL_INTERNALS__", { value: internals });
})();
