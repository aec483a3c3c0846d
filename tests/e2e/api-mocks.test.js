// The global API's screen measures and its mocks: with IPC mocked, every call of the API (the
// opener's too) goes to the page's handler and none to the shell; with windows mocked, the page
// believes itself in the window it was told; clearMocks gives the shell back.
const api = window.__HULL__;
expect('members', Object.keys(api).filter((k) => k !== 'opener').sort(),
  ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'window']);
expect('members stay', delete api.menu || 'menu' in api, true);

const { LogicalSize, PhysicalPosition, LogicalPosition } = api.dpi;
const physical = new LogicalSize(100, 50).toPhysical(2);
expect('logical size to physical', [physical.type, physical.width, physical.height], ['Physical', 200, 100]);
const logical = new PhysicalPosition(30, 60).toLogical(1.5);
expect('physical position to logical', [logical.type, logical.x, logical.y], ['Logical', 20, 40]);
expect('round trip', new LogicalPosition(7, 9).toPhysical(1.25).toLogical(1.25), { type: 'Logical', x: 7.2, y: 8.8 });

const calls = [];
api.mocks.mockIPC((cmd, args) => {
  calls.push(cmd);
  if (cmd === 'plugin:app|name') return 'mocked';
  if (cmd === 'plugin:image|new') return 42;
  if (cmd === 'plugin:image|size') return { width: args.rid, height: 1 };
  if (cmd === 'plugin:menu|new') return [7, args.options.id ?? 'generated'];
  if (cmd === 'plugin:opener|open_url') return null;
  throw 'no mock for ' + cmd;
});
expect('name', await api.app.getName(), 'mocked');
const image = await api.image.Image.new([1, 2, 3, 4], 1, 1);
expect('image', [image.rid, await image.size()], [42, { width: 42, height: 1 }]);
const item = await api.menu.MenuItem.new({ id: 'x', text: 'X' });
expect('menu item', [item.rid, item.id, item.kind], [7, 'x', 'MenuItem']);
await api.opener.openUrl('https://example.com/mocked');
expect('a mock that throws rejects', await api.app.getVersion().then(() => 'resolved', (e) => e), 'no mock for plugin:app|version');
expect('calls', calls, ['plugin:app|name', 'plugin:image|new', 'plugin:image|size', 'plugin:menu|new',
  'plugin:opener|open_url', 'plugin:app|version']);

api.mocks.mockWindows('editor', 'preview');
expect('current window', api.window.getCurrentWindow().label, 'editor');
expect('all windows', (await api.window.getAllWindows()).map((w) => w.label), ['editor', 'preview']);

api.mocks.clearMocks();
expect('the shell again', await api.app.getName(), 'tallvik');
expect('current window again', api.window.getCurrentWindow().label, 'main');
expect('all windows again', (await api.window.getAllWindows()).map((w) => w.label), ['main']);
expect('nothing more mocked', calls.length, 6);

if (failures.length) throw new Error(failures.join('\n'));
return calls.length;
