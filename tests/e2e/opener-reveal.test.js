// reveal_item_in_dir: with no file manager on the session bus (the test machine has none), the
// folders that hold the items open with the default handler, each folder once. The runner makes
// that handler a recorder that writes each URI it gets into <data folder>/opened.txt (read by
// openedSoFar).
const invoke = window.__HULL_INTERNALS__.invoke;
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error }));

const first = await driver.writeFile('first.txt', '1');
const second = await driver.writeFile('second.txt', '2');
const folder = await invoke('plugin:path|dirname', { path: first });
const badArgs = (reason) => ({ error: 'invalid args `paths` for command `reveal_item_in_dir`: ' + reason });

expect('two items of one folder', await settle(invoke('plugin:opener|reveal_item_in_dir', { paths: [first, second] })), { ok: null });
expect('missing item', await settle(invoke('plugin:opener|reveal_item_in_dir', { paths: [first, folder + '/none.txt'] })),
       { error: 'the path ' + folder + '/none.txt does not exist' });
expect('no items', await settle(invoke('plugin:opener|reveal_item_in_dir', { paths: [] })), badArgs('there is no path to reveal'));
expect('not a list', await settle(invoke('plugin:opener|reveal_item_in_dir', { paths: first })),
       badArgs('invalid type: string ' + JSON.stringify(first) + ', expected a sequence of strings'));
expect('through the global API', await settle(window.__HULL__.opener.revealItemInDir(first)), { ok: null });

// The handler takes local files as paths, so GIO hands it the folder's path.
expect('what the default handler got', await openedSoFar(), [folder, folder]);

if (failures.length) throw new Error(failures.join('\n'));
return { folder };
