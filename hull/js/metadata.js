// Which window and web view this page lives in. The shell writes the labels in as JSON string
// literals in place of the quoted tokens below.
(() => {
  const internals = window.__HULL_INTERNALS__;
  if (!internals || internals.metadata) return;
  const windowLabel = "__HULL_WINDOW_LABEL__";
  const webviewLabel = "__HULL_WEBVIEW_LABEL__";
  Object.defineProperty(internals, "metadata", {
    enumerable: true,
    value: Object.freeze({
      currentWindow: Object.freeze({ label: windowLabel }),
      currentWebview: Object.freeze({ windowLabel, label: webviewLabel }),
    }),
  });
})();
