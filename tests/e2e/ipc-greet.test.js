// greet from the page through the global API: the greeting, the argument errors in the words the
// page's developer reads, and names the host does not know.
const invoke = window.__HULL__.core.invoke;
const settle = (promise) =>
  promise.then((value) => ({ ok: value }), (error) => ({ error: error instanceof Error ? 'Error: ' + error.message : error }));
const greeting = (name) => 'Hello, ' + name + "! You've been greeted from C++!";
const invalid = (error) => 'invalid args `name` for command `greet`: ' + error;
const wrongType = (found) => invalid('invalid type: ' + found + ', expected a borrowed string');

const cases = [
  ['Ana', 'greet', { name: 'Ana' }, { ok: greeting('Ana') }],
  ['empty name', 'greet', { name: '' }, { ok: greeting('') }],
  ['other keys ignored', 'greet', { name: 'Ana', extra: [1, 2] }, { ok: greeting('Ana') }],
  ['text unchanged', 'greet', { name: ' Žofia "<b>" ' }, { ok: greeting(' Žofia "<b>" ') }],
  ['no arguments', 'greet', undefined, { error: invalid('command greet missing required key name') }],
  ['empty object', 'greet', {}, { error: invalid('command greet missing required key name') }],
  ['number', 'greet', { name: 5 }, { error: wrongType('integer `5`') }],
  ['float', 'greet', { name: 1.5 }, { error: wrongType('floating point `1.5`') }],
  ['null', 'greet', { name: null }, { error: wrongType('unit value') }],
  // Whole numbers past 64 bits are named as the page sent them, not written out in full.
  ['past 64 bits', 'greet', { name: 2 ** 64 }, { error: wrongType('integer `18446744073709552000`') }],
  ['huge', 'greet', { name: 1e300 }, { error: wrongType('integer `1e+300`') }],
  ['huge negative', 'greet', { name: -1e21 }, { error: wrongType('integer `-1e+21`') }],
  // JSON.stringify passes a lone surrogate through; the body is then no JSON our parser takes,
  // and the call is answered as an argument error, not refused.
  ['lone surrogate', 'greet', { name: 'a\ud800' }, { error: invalid('the arguments are not valid JSON: invalid string: ' +
    'surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF at line 1, column 17') }],
  ['lone surrogate to a plug-in', 'plugin:path|basename', { path: '\udfff' }, { error: 'invalid args `path` for command ' +
    '`basename`: the arguments are not valid JSON: invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF ' +
    'at line 1, column 15' }],
  ['boolean', 'greet', { name: false }, { error: wrongType('boolean `false`') }],
  ['array', 'greet', { name: ['Ana'] }, { error: wrongType('sequence') }],
  ['object', 'greet', { name: { first: 'Ana' } }, { error: wrongType('map') }],
  ['bytes', 'greet', new Uint8Array([65, 110, 97]),
   { error: invalid('command greet expected a value for key name but the IPC call used a bytes payload') }],
  ['bytes as ArrayBuffer', 'greet', new ArrayBuffer(3),
   { error: invalid('command greet expected a value for key name but the IPC call used a bytes payload') }],
  ['name in other case', 'Greet', { name: 'Ana' }, { error: 'Command Greet not found' }],
  ['unknown name', 'hello', { name: 'Ana' }, { error: 'Command hello not found' }],
  ['name needing encoding', 'greet me/now?', {}, { error: 'Command greet me/now? not found' }],
  // Headers a page adds, even ones named like the call's own fields in any case, change nothing.
  ['page headers in other case', 'greet', { name: 'Ana' }, { ok: greeting('Ana') },
   { headers: { 'content-type': 'text/plain', 'HULL-CALLBACK': 'x', 'hull-invoke-key': 'forged' } }],
];
for (const [label, command, args, expected, options] of cases) {
  const outcome = await settle(args === undefined ? invoke(command) : invoke(command, args, options));
  if (JSON.stringify(outcome) !== JSON.stringify(expected)) {
    failures.push(`${label}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(outcome)}`);
  }
}

const long = 'x'.repeat(1 << 20);
const longOutcome = await settle(invoke('greet', { name: long }));
if (longOutcome.ok !== greeting(long)) failures.push('a 1 MiB name did not come back whole');

// A call puts nothing on window, neither while it is on its way nor after; arguments that JSON
// cannot carry reject at once with the serializer's TypeError.
const initial = new Set(Object.getOwnPropertyNames(window));
const added = () => Object.getOwnPropertyNames(window).filter((name) => !initial.has(name));
const inFlight = invoke('greet', { name: 'Ana' });
const addedInFlight = added();
await inFlight;
if (addedInFlight.length) failures.push('a call in flight put on window: ' + addedInFlight.join(', '));
const cycle = { name: 'Ana' };
cycle.self = cycle;
for (const [label, args] of [['BigInt', { name: 1n }], ['cycle', cycle]]) {
  const outcome = await invoke('greet', args).then((value) => ({ ok: value }), (error) => ({ error: error instanceof TypeError }));
  if (!outcome.error) failures.push(`${label}: expected a TypeError, got ${JSON.stringify(outcome)}`);
}
// A call after the refused ones still goes through, and nothing was left behind by any of them.
if (await invoke('greet', { name: 'Ana' }) !== greeting('Ana')) failures.push('greet failed after the refused calls');
if (added().length) failures.push('calls left on window: ' + added().join(', '));

// A bound on the round trip ten times what one call costs (about a millisecond; `make bench`
// measures it against the bare engine), so that only a pathological slowdown fails here.
const kCalls = 100;
const kBoundMs = 10;
const start = performance.now();
for (let i = 0; i < kCalls; ++i) await invoke('greet', { name: 'Ana' });
const meanMs = (performance.now() - start) / kCalls;
if (meanMs > kBoundMs) failures.push(`one greet takes ${meanMs.toFixed(2)} ms on average`);

if (failures.length) throw new Error(failures.join('\n'));
return { cases: cases.length + 1, meanMs: Number(meanMs.toFixed(2)) };
