// What the application origin serves: path rules, fallbacks, media types and headers, as the
// page itself sees them through fetch().
const read = async (path) => {
  const response = await fetch(path);
  return {
    status: response.status,
    type: response.headers.get("content-type"),
    allowOrigin: response.headers.get("access-control-allow-origin"),
    policy: response.headers.get("content-security-policy"),
    text: await response.text(),
  };
};

const page = await read("/index.html");
const script = await read("/index.js");
const library = await read("/html2canvas.min.js");
if (!page.text.includes('id="invoice-form"')) fail("/index.html is not the invoice page");
if (library.text.length < 100000) fail("/html2canvas.min.js is not the library");

const cases = [
  // [request, expected body, expected media type]
  ["/", page, "text/html"],
  ["/index.html", page, "text/html"],
  ["/index.js", script, "text/javascript"],
  ["/html2canvas.min.js", library, "text/javascript"],
  ["/index.js?x=1#y", script, "text/javascript"],
  ["/index.html/", page, "text/html"],
  ["/index%2Ejs", script, "text/javascript"],
  ["/nothing/here", page, "text/html"],
  ["/Index.html", page, "text/html"],
  ["/index", page, "text/html"],
  ["/%E2%28%A1", page, "text/html"],
];
for (const [path, expected, type] of cases) {
  const got = await read(path);
  if (got.status !== 200) fail(`${path}: status ${got.status}`);
  if (got.text !== expected.text) fail(`${path}: served the wrong file`);
  if (!got.type || !got.type.startsWith(type)) fail(`${path}: media type ${got.type}, expected ${type}`);
  if (got.allowOrigin !== "hull://localhost") fail(`${path}: Access-Control-Allow-Origin ${got.allowOrigin}`);
  if (got.policy !== null) fail(`${path}: a Content-Security-Policy header was sent`);
}

// The page as served is exactly the file: nothing was injected into or rewritten in it.
if (document.querySelectorAll("script").length !== 2) fail("the page carries other scripts than its own two");

// The SHA-256 of the served script, for the process-level check against the file on disk.
const bytes = await (await fetch("/index.js")).arrayBuffer();
const digest = await crypto.subtle.digest("SHA-256", bytes);
return { indexJsSha256: btoa(String.fromCharCode(...new Uint8Array(digest))), origin: location.origin };
