// The web view's own settings as a page meets them: scripts run, no page may open a second
// window, and a local file never replaces the invoice page.
if (window.open("/index.html") !== null) fail("window.open opened a window");
if (window.open("about:blank", "_blank") !== null) fail("window.open with _blank opened a window");

// The attempt leaves in a task of its own; a round trip to the host after it is the sentinel: by
// its answer the navigation has been refused or has begun, and a page that begins to leave is
// asked first (watchLeaving).
const path = await driver.writeFile("dropped.json", '{"company": "X"}');
const leaving = watchLeaving();
location.href = "file://" + path;
await new Promise((resolve) => setTimeout(resolve, 0));
await roundTrip();
if (leaving.leaving) fail("the page began to leave for the file");
if (location.href !== "hull://localhost/index.html") fail("the page left for " + location.href);
if (!byId("invoice-form")) fail("the invoice form is gone");
return location.href;
