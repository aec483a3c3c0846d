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
  const Uint8ArrayOf = Uint8Array;
  const setBytes = Function.prototype.call.bind(Uint8Array.prototype.set);
  const charCodeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  const jsonType = "application/json";
  const bytesType = "application/octet-stream";

  // Ids that tell the shell where an answer belongs. The answer comes back on the request
  // itself, so a call needs nothing registered anywhere: its pending state is the promise below.
  let lastId = 0;
  const nextId = () => (lastId = (lastId + 1) >>> 0 || 1);

  // The call's own fields go in front of the payload, one line each: key, callback id, error id,
  // media type. Not in headers: the shell reads a body far more cheaply than the engine's header
  // list, and a page may not send headers of its own naming without a preflight.
  const head = (type) => `${invokeKey}\n${nextId()}\n${nextId()}\n${type}\n`;

  // Bytes after the head. Only captured functions touch the buffer: it holds the key.
  function bytesBody(args) {
    const text = head(bytesType);
    const payload = args instanceof ArrayBuffer
      ? new Uint8ArrayOf(args)
      : new Uint8ArrayOf(args.buffer, args.byteOffset, args.byteLength);
    const body = new Uint8ArrayOf(text.length + payload.length);
    for (let i = 0; i < text.length; ++i) body[i] = charCodeAt(text, i);
    setBytes(body, payload, text.length);
    return body;
  }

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
      // Throws for what JSON cannot carry (a BigInt, a cycle) before anything is sent.
      const body = isBytes(args) ? bytesBody(args) : head(jsonType) + (stringify(args) ?? "");
      // The engine reads the request's options by property lookups that fall through to the
      // prototype when a member is missing; a getter a page put on Object.prototype would then
      // see this object, body and key included. So it has no prototype.
      const init = { __proto__: null, method: "POST", body };
      // Headers a page adds are its own: the shell reads none of them.
      if (options?.headers) init.headers = new Headers(options.headers);
      request = fetch(ipcBase + encodeURIComponent(cmd), init);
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
