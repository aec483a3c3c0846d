// A file dropped on the window: the page hears the drop with the file's path through the global
// API, and stays where it is, with everything typed into it.
const company = byId("company-name");
company.value = "Neuložená firma";
const heard = [];
const unlisten = await window.__HULL__.webview.getCurrentWebview().onDragDropEvent((event) => {
  heard.push(event.payload);
});
const path = await driver.writeFile("dropped.json", '{"company": "X"}');
driver.drop([path]);
for (let i = 0; i < 100 && heard.length < 2; ++i) await sleep(20);
await sleep(300);  // time for a navigation, were one to start
expect("page", location.href, "hull://localhost/index.html");
expect("typed text", byId("company-name") && byId("company-name").value, "Neuložená firma");
expect("stages", heard.map((payload) => payload.type), ["enter", "drop"]);
expect("dropped paths", heard[1] && heard[1].paths, [path]);
await unlisten();
if (failures.length) throw new Error(failures.join("\n"));
return heard;
