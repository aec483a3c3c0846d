// Put before every scenario's own text by run_scenario.sh: the small helpers all of them use.
// A scenario is the body of an async function; it fails by throwing.
const failures = [];
function expect(what, actual, expected) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) failures.push(`${what}: expected ${e}, got ${a}`);
}
const fail = (message) => { throw new Error(message); };
const byId = (id) => document.getElementById(id);
// How long a wait for something that must happen goes on before the scenario fails. Only a bound
// for a failure: passing runs end as soon as the awaited thing is observed.
const kFailAfterMs = 30000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Settles as `promise` does, or fails when it has not settled within `ms`.
const within = (promise, ms, what) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  promise.then((value) => { clearTimeout(timer); resolve(value); },
               (error) => { clearTimeout(timer); reject(error); });
});
// Polls `condition` until it holds or the failure bound has passed; says whether it held. Counted
// in time, not in polls: on a loaded machine a 25 ms sleep can take far longer.
async function until(condition) {
  const deadline = performance.now() + kFailAfterMs;
  while (!condition()) {
    if (performance.now() > deadline) return false;
    await sleep(25);
  }
  return true;
}
// Makes the form a long invoice of `rows` item rows, added the way the user adds them. Values set
// by script raise no events, so filling them in costs no recomputation. Gives the last row's
// quantity field (an edit there recomputes every row) and a getter of the current totals table.
function longInvoice(rows) {
  const addItem = byId('add-item');
  while (byId('items').children.length < rows) addItem.click();
  const items = byId('items').children;
  for (let i = 1; i < items.length; ++i) {
    items[i].children[1].value = String(i % 7);
    items[i].children[2].value = (i % 13) + '.25';
  }
  return {
    field: items[items.length - 1].children[1],
    table: () => document.getElementsByClassName('total')[0],
  };
}
// What the desktop's default handler was given so far (the runner makes it a recorder that writes
// one line per item into <data folder>/opened.txt). Ends on a sentinel: a link of its own opened
// last, after everything the scenario did; once it is in the file, whatever was opened before
// it is in too.
let openedSentinels = 0;
async function openedSoFar() {
  const invoke = window.__HULL_INTERNALS__.invoke;
  const log = (await invoke('plugin:path|resolve_directory', { directory: 'data' })) + '/opened.txt';
  const sentinel = `https://example.com/sentinel-${++openedSentinels}`;
  await invoke('plugin:opener|open_url', { url: sentinel });
  let lines = [];
  // Counted in time, not in polls: on a loaded machine each poll may take far longer than 20 ms.
  const deadline = performance.now() + kFailAfterMs;
  while (!lines.includes(sentinel)) {
    if (performance.now() > deadline) fail('the sentinel link never reached the default handler');
    await sleep(20);  // polls the recorder's file
    lines = await driver.readFile(log).then(
      (bytes) => new TextDecoder().decode(bytes).split('\n').filter(Boolean), () => []);
  }
  return lines.filter((line) => !/^https:\/\/example\.com\/sentinel-\d+$/.test(line));
}
// Whether the page began to leave since watchLeaving() was called: the engine asks a page whether
// it may go (beforeunload) as soon as a navigation away from it is allowed to start.
function watchLeaving() {
  const seen = { leaving: false };
  window.addEventListener('beforeunload', () => { seen.leaving = true; });
  window.addEventListener('pagehide', () => { seen.leaving = true; });
  return seen;
}
// One round trip to the host and back, after which every message the page sent before it (a
// navigation's policy question included) has been answered: the host handles them in order.
const roundTrip = () => window.__HULL__.core.invoke('greet', { name: 'sentinel' });
