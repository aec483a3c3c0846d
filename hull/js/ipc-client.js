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
  const lowerCase = Function.prototype.call.bind(String.prototype.toLowerCase);
  const bytesType = "application/octet-stream";

  // Ids that tell the shell where an answer belongs. The answer comes back on the request
  // itself, so a call needs nothing registered anywhere: its pending state is the promise below.
  let lastId = 0;
  const nextId = () => (lastId = (lastId + 1) >>> 0 || 1);

  function settle(response, cmd) {
    const answer = response.headers;
    const verdict = answer.get("Hull-Response");
    if (verdict !== "ok" && verdict !== "error") {
      throw new Error(`IPC call ${cmd} was not answered (status ${response.status})`);
    }
    const value = (answer.get("Content-Type") || "").startsWith(bytesType)
      ? response.arrayBuffer()
      : response.text().then((text) => (text === "" ? null : parseJson(text)));
    return verdict === "ok" ? value : value.then((error) => Promise.reject(error));
  }

  function invoke(cmd, args = {}, options) {
    let request;
    try {
      const bytes = isBytes(args);
      // Throws for what JSON cannot carry (a BigInt, a cycle) before the call is sent.
      const body = bytes ? args : stringify(args);
      // The engine reads the request's options by property lookups that fall through to the
      // prototype when a member is missing; a getter a page put on Object.prototype would then
      // see these objects, key included. So they have no prototype, and the key travels inside
      // a Headers object, which keeps its entries to itself.
      // Names are kept in lower case, as headers compare: a page header that differs from one of
      // the bridge's own only in case is replaced by it, not merged into a second value.
      const fields = { __proto__: null };
      for (const [name, value] of entries(options?.headers ?? {})) fields[lowerCase(name)] = value;
      const callback = nextId();
      fields["content-type"] = bytes ? bytesType : "application/json";
      fields["hull-callback"] = `${callback}`;
      fields["hull-error"] = `${nextId()}`;
      fields["hull-invoke-key"] = invokeKey;
      request = fetch(ipcBase + encodeURIComponent(cmd), {
        __proto__: null,
        method: "POST",
        body,
        headers: new Headers(fields),
      });
    } catch (failure) {
      return Promise.reject(failure);
    }
    return request.then(
      (response) => settle(response, cmd),
      (failure) => {
        throw failure instanceof Error ? failure : new Error(String(failure));
      },
    );
  }

  const internals = {};
  for (const [name, value] of Object.entries({ invoke, transformCallback, unregisterCallback })) {
    defineProperty(internals, name, { value, enumerable: true });
  }
  defineProperty(window, "__HULL_INTERNALS__", { value: internals });
})();
