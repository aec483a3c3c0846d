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
];
for (const [label, command, args, expected] of cases) {
  const outcome = await settle(args === undefined ? invoke(command) : invoke(command, args));
  if (JSON.stringify(outcome) !== JSON.stringify(expected)) {
    failures.push(`${label}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(outcome)}`);
  }
}

const long = 'x'.repeat(1 << 20);
const longOutcome = await settle(invoke('greet', { name: long }));
if (longOutcome.ok !== greeting(long)) failures.push('a 1 MiB name did not come back whole');

// Each call cleans up the pair of callbacks it registered.
const leftovers = Object.getOwnPropertyNames(window).filter((name) => /^_\d+$/.test(name));
if (leftovers.length) failures.push('callbacks left behind: ' + leftovers.join(', '));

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
