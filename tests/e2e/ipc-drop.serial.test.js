// A file dragged from elsewhere and dropped on the window, with the real pointer through the
// window system: the page hears the drag through the global API, with the file's path, and
// stays where it is, with everything typed into it.
const company = byId("company-name");
company.value = "Neuložená firma";
const heard = [];
const unlisten = await window.__HULL__.webview.getCurrentWebview().onDragDropEvent((event) => {
  heard.push(event.payload);
});
const path = await driver.writeFile("dropped.json", '{"company": "X"}');
const leaving = watchLeaving();
driver.dragFiles([path]);
await until(() => heard.some((payload) => payload.type === "drop"));
// The engine starts the navigation to a dropped file as it takes the drop, before the page hears
// of it; a round trip to the host after that is the sentinel: by its answer the navigation has
// been refused or has begun, and a page that begins to leave is asked first.
await roundTrip();
expect("began to leave", leaving.leaving, false);
expect("page", location.href, "hull://localhost/index.html");
expect("typed text", byId("company-name") && byId("company-name").value, "Neuložená firma");
const stages = heard.map((payload) => payload.type).filter((type, i, all) => type !== all[i - 1]);
expect("stages", stages, ["enter", "over", "drop"]);
expect("entered with", heard[0] && heard[0].paths, [path]);
expect("dropped", heard.find((payload) => payload.type === "drop")?.paths, [path]);
const drop = heard.find((payload) => payload.type === "drop");
if (drop && (Math.abs(drop.position.x - 300) > 2 || Math.abs(drop.position.y - 300) > 2)) {
  failures.push("dropped at " + JSON.stringify(drop.position));
}
await unlisten();
if (failures.length) throw new Error(failures.join("\n"));
return stages;
