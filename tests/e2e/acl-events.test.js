// Events from the page back to the page's listeners: emit reaches every listener of the event,
// emit_to only those whose target hears it, and an unlistened handler hears nothing more.
const { event } = window.__HULL__;
const invoke = window.__HULL_INTERNALS__.invoke;
const heard = [];
const record = (who) => (delivered) => heard.push([who, delivered.event, delivered.payload, typeof delivered.id]);
// Deliveries arrive after the emitting call is answered, in the order of the emits. A sentinel
// event emitted after the step ends it: once the sentinel is heard, every delivery of the step,
// one too many included, has arrived.
let sentinelHeard = () => {};
const stopSentinel = await event.listen('round-trip/sentinel', () => sentinelHeard());
async function deliveries() {
  const heardSentinel = new Promise((resolve) => { sentinelHeard = resolve; });
  await event.emit('round-trip/sentinel');
  await within(heardSentinel, 5000, 'the sentinel event');
  return heard.splice(0);
}

const stopAny = await event.listen('round-trip', record('any'));
const stopWindow = await event.listen('round-trip', record('window'), { target: { kind: 'Window', label: 'main' } });
const stopOther = await event.listen('round-trip/other', record('other'));

await event.emit('round-trip', { n: 1, text: 'Žofia "<\u2028>"' });
expect('emit reaches every listener of the event', await deliveries(), [
  ['any', 'round-trip', { n: 1, text: 'Žofia "<\u2028>"' }, 'number'],
  ['window', 'round-trip', { n: 1, text: 'Žofia "<\u2028>"' }, 'number'],
]);

await event.emitTo('main', 'round-trip', 2);
expect('emit_to a label', await deliveries(), [['any', 'round-trip', 2, 'number'], ['window', 'round-trip', 2, 'number']]);
await event.emitTo({ kind: 'Window', label: 'other' }, 'round-trip', 3);
expect('emit_to another window', await deliveries(), [['any', 'round-trip', 3, 'number']]);
await event.emitTo({ kind: 'Webview', label: 'main' }, 'round-trip', 4);
expect('emit_to the web view', await deliveries(), [['any', 'round-trip', 4, 'number']]);

await stopAny();
await event.emit('round-trip', 5);
expect('after unlisten', await deliveries(), [['window', 'round-trip', 5, 'number']]);
await stopWindow();
await stopOther();
await event.emit('round-trip', 6);
expect('after every unlisten', await deliveries(), []);
await stopSentinel();

const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error }));
expect('a name with a space', await settle(invoke('plugin:event|emit', { event: 'a b' })), {
  error: 'invalid args `event` for command `emit`: invalid event name "a b": only letters, digits, "-", "/", ":" and "_" may appear in it',
});
expect('emit_to without a target', await settle(invoke('plugin:event|emit_to', { event: 'x' })), {
  error: 'invalid args `target` for command `emit_to`: command emit_to missing required key target',
});
expect('listen without a handler', await settle(invoke('plugin:event|listen', { event: 'x', target: { kind: 'Any' } })), {
  error: 'invalid args `handler` for command `listen`: command listen missing required key handler',
});

if (failures.length) throw new Error(failures.join('\n'));
return 'ok';
