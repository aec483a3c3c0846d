// IPC request bodies have a limit of 16 MiB: a call past it is refused with a rejection that
// names the limit, before anything of it is parsed; a call just under it is answered in full.
// (The exact edge is checked in the core's unit tests, where the body is known byte for byte.)
const invoke = window.__HULL__.core.invoke;
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error: String(error?.message ?? error) }));
const kLimit = 16 * 1024 * 1024;
const kOverhead = JSON.stringify({ name: '' }).length;
const greeting = (name) => 'Hello, ' + name + "! You've been greeted from C++!";

const over = await settle(invoke('greet', { name: 'x'.repeat(kLimit - kOverhead + 1) }));
expect('arguments alone one byte past the limit', over,
       { error: 'IPC request body is larger than the limit of 16 MiB (16777216 bytes)' });
const bytes = await settle(invoke('greet', new Uint8Array(kLimit + 1)));
expect('raw bytes past the limit', bytes,
       { error: 'IPC request body is larger than the limit of 16 MiB (16777216 bytes)' });

// A call's body is its arguments behind a short head of the bridge's (under a hundred bytes).
const name = 'ž'.repeat((kLimit - 1024) / 2);  // two bytes each
const started = performance.now();
const atLimit = await settle(invoke('greet', { name }));
const ms = Math.round(performance.now() - started);
if (atLimit.ok !== greeting(name)) failures.push('a call 1 KiB under the limit did not come back whole');
expect('the next call', await settle(invoke('greet', { name: 'Ana' })), { ok: greeting('Ana') });

if (failures.length) throw new Error(failures.join('\n'));
return { underLimitMs: ms };
