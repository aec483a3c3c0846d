// Events from the page back to the page's listeners: emit reaches every listener of the event,
// emit_to only those whose target hears it, and an unlistened handler hears nothing more.
const { event } = window.__HULL__;
const invoke = window.__HULL_INTERNALS__.invoke;
const heard = [];
const record = (who) => (delivered) => heard.push([who, delivered.event, delivered.payload, typeof delivered.id]);
// Deliveries arrive after the emitting call is answered: wait for them, then a little longer so
// that one too many would show.
async function deliveries(count) {
  for (let waited = 0; heard.length < count && waited < 5000; waited += 20) await sleep(20);
  await sleep(150);
  return heard.splice(0);
}

const stopAny = await event.listen('round-trip', record('any'));
const stopWindow = await event.listen('round-trip', record('window'), { target: { kind: 'Window', label: 'main' } });
const stopOther = await event.listen('round-trip/other', record('other'));

await event.emit('round-trip', { n: 1, text: 'Žofia "<\u2028>"' });
expect('emit reaches every listener of the event', await deliveries(2), [
  ['any', 'round-trip', { n: 1, text: 'Žofia "<\u2028>"' }, 'number'],
  ['window', 'round-trip', { n: 1, text: 'Žofia "<\u2028>"' }, 'number'],
]);

await event.emitTo('main', 'round-trip', 2);
expect('emit_to a label', await deliveries(2), [['any', 'round-trip', 2, 'number'], ['window', 'round-trip', 2, 'number']]);
await event.emitTo({ kind: 'Window', label: 'other' }, 'round-trip', 3);
expect('emit_to another window', await deliveries(1), [['any', 'round-trip', 3, 'number']]);
await event.emitTo({ kind: 'Webview', label: 'main' }, 'round-trip', 4);
expect('emit_to the web view', await deliveries(1), [['any', 'round-trip', 4, 'number']]);

await stopAny();
await event.emit('round-trip', 5);
expect('after unlisten', await deliveries(1), [['window', 'round-trip', 5, 'number']]);
await stopWindow();
await stopOther();
await event.emit('round-trip', 6);
expect('after every unlisten', await deliveries(0), []);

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
