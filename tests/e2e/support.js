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
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
