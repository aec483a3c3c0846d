// The web view's own settings as a page meets them: scripts run, no page may open a second
// window, and a local file never replaces the invoice page.
if (window.open("/index.html") !== null) fail("window.open opened a window");
if (window.open("about:blank", "_blank") !== null) fail("window.open with _blank opened a window");

const path = await driver.writeFile("dropped.json", '{"company": "X"}');
location.href = "file://" + path;
await sleep(500);
if (location.href !== "hull://localhost/index.html") fail("the page left for " + location.href);
if (!byId("invoice-form")) fail("the invoice form is gone");
return location.href;
