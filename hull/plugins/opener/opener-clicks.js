// Link clicks that would open a new window are handed to the system's default handler.
(() => {
  const internals = window.__HULL_INTERNALS__;
  if (!internals) return;
  // Taken now, before the page's own scripts run and could replace what we rely on.
  const { invoke } = internals;
  const openable = new Set(["http:", "https:", "mailto:", "tel:"]);
  const isAnchor = (node) => typeof node.tagName === "string" && node.tagName.toUpperCase() === "A";
  // HTML anchors reflect attributes as strings, SVG anchors as animated values.
  const text = (value) => (typeof value === "string" ? value : value?.baseVal);

  // Listening on the window, after the page's own handlers: a click one of them has already
  // taken care of is left alone.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const anchor = event.composedPath().find(isAnchor);
    if (!anchor || !anchor.hasAttribute("href")) return;
    if (text(anchor.target) !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(text(anchor.href));
    } catch {
      return;  // not an absolute URL: the web view deals with it
    }
    if (!openable.has(url.protocol)) return;
    event.preventDefault();
    // Nobody waits for the answer; a refusal must not surface as an unhandled rejection.
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();
