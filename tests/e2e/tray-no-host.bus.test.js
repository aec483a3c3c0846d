// A tray icon on a desktop without a status-notifier host (a session bus with no watcher on it):
// making it answers with its id, it can be changed and removed, and the program keeps running.
const { TrayIcon } = window.__HULL__.tray;
const { Image } = window.__HULL__.image;
const settle = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error: String(error) }));

const icon = await Image.new(new Uint8Array(16 * 16 * 4).fill(200), 16, 16);
const made = await settle(TrayIcon.new({ id: 'lonely', icon, tooltip: 'Nikto ma nevidí' }));
if (!made.ok) throw new Error('tray icon not made: ' + made.error);
expect('id', made.ok.id, 'lonely');
expect('title', await settle(made.ok.setTitle('Stále tu')), { ok: undefined });
expect('same id again', await settle(TrayIcon.new({ id: 'lonely' })), {
  error: 'invalid args `options` for command `new`: there is already a tray icon with the id lonely',
});
expect('bad icon', (await settle(made.ok.setIcon(new Uint8Array([1, 2, 3])))).error?.includes('the bytes are not an image'), true);
await TrayIcon.removeById('lonely');
// The page is still served and answered.
expect('still running', await window.__HULL__.app.getName(), 'tallvik');
if (failures.length) throw new Error(failures.join('\n'));
return made.ok.id;
