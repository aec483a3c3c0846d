// A tray icon made by the page registers with the desktop's status-notifier watcher (ours, on a
// session bus of the test's own) and shows the title and tool tip the page gave it; a change of
// title reaches the desktop too. The watcher writes what it sees to <data>/status-items.jsonl.
const { TrayIcon } = window.__HULL__.tray;
const { Menu } = window.__HULL__.menu;
const invoke = window.__HULL__.core.invoke;
const log = (await invoke('plugin:path|resolve_directory', { directory: 'data' })) + '/status-items.jsonl';
const readLog = () => driver.readFile(log)
  .then((bytes) => new TextDecoder().decode(bytes).split('\n').filter(Boolean).map((line) => JSON.parse(line)), () => []);
const waitFor = async (what, test) => {
  for (let i = 0; i < 200; ++i) {
    const entries = await readLog();
    if (entries.some(test)) return entries.find(test);
    await sleep(25);
  }
  throw new Error('the watcher never saw ' + what + ': ' + JSON.stringify(await readLog()));
};

const heard = [];
const menu = await Menu.new({ items: [{ id: 'open', text: 'Otvoriť' }] });
const tray = await TrayIcon.new({ id: 'invoices', title: 'Tallvik', tooltip: 'Faktúry na dnes', menu,
  action: (event) => heard.push(event) });
expect('id', tray.id, 'invoices');
const started = performance.now();
const item = await waitFor('the item', (entry) => entry.Title === 'Tallvik');
const seenAfter = Math.round(performance.now() - started);
expect('tool tip', item.IconAccessibleDesc, 'Faktúry na dnes');
expect('status', item.Status, 'Active');
if (!item.IconName?.endsWith('.png')) failures.push('no icon picture: ' + JSON.stringify(item));
if (!item.Menu) failures.push('no menu: ' + JSON.stringify(item));

// The watcher opens the icon's menu and scrolls on it, as a user at the desktop's host would.
for (let i = 0; i < 200 && heard.length < 2; ++i) await sleep(25);
expect('events', heard.map((e) => [e.id, e.type, e.button ?? e.direction]).sort(),
  [['invoices', 'Click', 'Left'], ['invoices', 'Scroll', 'Down']]);
expect('scroll steps', heard.find((e) => e.type === 'Scroll')?.delta, 3);

await tray.setTitle('Tallvik – 3 neuhradené');
await waitFor('the new title', (entry) => entry.Title === 'Tallvik – 3 neuhradené');
await tray.setVisible(false);
await waitFor('the item hidden', (entry) => entry.Status === 'Passive');

expect('found by id', (await TrayIcon.getById('invoices'))?.id, 'invoices');
await TrayIcon.removeById('invoices');
expect('gone', await TrayIcon.getById('invoices'), null);

if (failures.length) throw new Error(failures.join('\n'));
return { seenAfter };
