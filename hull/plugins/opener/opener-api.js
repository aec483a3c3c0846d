// The opener's page-side interface: window.__HULL__.opener, present only with the global API.
(() => {
  const api = window.__HULL__;
  if (!api || "opener" in api) return;
  // Through the global API's own invoke, so that the page's mocks answer these calls too.
  const invoke = (cmd, args) => api.core.invoke(cmd, args);
  Object.defineProperty(api, "opener", {
    enumerable: true,
    value: Object.freeze({
      openUrl: async (url, openWith) => invoke("plugin:opener|open_url", { url, with: openWith }),
      openPath: async (path, openWith) => invoke("plugin:opener|open_path", { path, with: openWith }),
      revealItemInDir: async (path) =>
        invoke("plugin:opener|reveal_item_in_dir", { paths: Array.isArray(path) ? path : [path] }),
    }),
  });
})();
