// Every one of the 90 commands the permission set allows reaches a plug-in that answers it:
// with a real value where the shell has the feature, else with a refusal that names the command.
// None stays pending and none is met with "not allowed by ACL" or "not found".
const invoke = window.__HULL_INTERNALS__.invoke;
const unsupported = (key) => key + ' is not supported by this shell';
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const isBool = (v) => typeof v === 'boolean';
const isPosition = (v) => v !== null && isNumber(v.x) && isNumber(v.y);
const isSize = (v) => v !== null && v.width > 0 && v.height > 0;
const isMonitor = (v) => v !== null && isPosition(v.position) && isSize(v.size) &&
  isPosition(v.workArea?.position) && isSize(v.workArea?.size) && v.scaleFactor >= 1;
// Equal as JSON values, whatever the order of the members.
const canon = (v) => (Array.isArray(v) ? v.map(canon) : v !== null && typeof v === 'object'
  ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, canon(v[k])])) : v);
const is = (expected) => (v) => JSON.stringify(canon(v)) === JSON.stringify(canon(expected));

const file = await driver.writeFile('acl-reveal.txt', 'x');
const handler = window.__HULL_INTERNALS__.transformCallback(() => {});
let eventId;

// [key, arguments (or a function giving them), a check of the resolved value or the exact refusal]
const table = [
  ['plugin:app|bundle_type', {}, is(null)],
  ['plugin:app|hull_version', {}, is('0.1.0')],
  ['plugin:app|identifier', {}, is('example.tallvik.tallvik')],
  ['plugin:app|name', {}, is('tallvik')],
  ['plugin:app|register_listener', { event: 'acl-app', handler }, is(null)],
  ['plugin:app|remove_listener', { event: 'acl-app', handler }, is(null)],
  ['plugin:app|version', {}, is('0.1.0')],
  ['plugin:event|emit', { event: 'acl-table', payload: 1 }, is(null)],
  ['plugin:event|emit_to', { target: { kind: 'Any' }, event: 'acl-table', payload: 1 }, is(null)],
  ['plugin:event|listen', { event: 'acl-table', target: { kind: 'Any' }, handler },
   (v) => isNumber(v) && (eventId = v) > 0],
  ['plugin:event|unlisten', () => ({ event: 'acl-table', eventId }), is(null)],
  ...['from_bytes', 'from_path', 'new', 'rgba', 'size'].map((c) => ['plugin:image|' + c]),
  ...['append', 'create_default', 'get', 'insert', 'is_checked', 'is_enabled', 'items', 'new', 'popup',
      'prepend', 'remove', 'remove_at', 'set_accelerator', 'set_as_app_menu', 'set_as_help_menu_for_nsapp',
      'set_as_window_menu', 'set_as_windows_menu_for_nsapp', 'set_checked', 'set_enabled', 'set_icon',
      'set_text', 'text'].map((c) => ['plugin:menu|' + c]),
  ['plugin:opener|open_url', { url: 'https://example.com/acl' }, is(null)],
  ['plugin:opener|reveal_item_in_dir', { paths: [file] }, is(null)],
  ['plugin:path|basename', { path: '/a/b.txt' }, is('b.txt')],
  ['plugin:path|dirname', { path: '/a/b.txt' }, is('/a')],
  ['plugin:path|extname', { path: '/a/b.txt' }, is('.txt')],
  ['plugin:path|is_absolute', { path: '/a/b.txt' }, is(true)],
  ['plugin:path|join', { paths: ['a', 'b', '../c'] }, is('a/c')],
  ['plugin:path|normalize', { path: 'a/./b/../c/' }, is('a/c/')],
  ['plugin:path|resolve', { paths: ['/x', 'y', '..', 'z'] }, is('/x/z')],
  ['plugin:path|resolve_directory', { directory: 'home' }, (v) => typeof v === 'string' && v.startsWith('/')],
  ['plugin:resources|close'],
  ...['get_by_id', 'new', 'remove_by_id', 'set_icon', 'set_icon_as_template', 'set_menu',
      'set_show_menu_on_left_click', 'set_temp_dir_path', 'set_title', 'set_tooltip', 'set_visible']
    .map((c) => ['plugin:tray|' + c]),
  ['plugin:webview|get_all_webviews', {}, is([{ label: 'main', windowLabel: 'main' }])],
  ['plugin:webview|internal_toggle_devtools', {}, is(null)],
  ['plugin:webview|webview_position', {}, isPosition],
  ['plugin:webview|webview_size', {}, is({ width: 800, height: 600 })],
  ['plugin:window|available_monitors', {}, (v) => Array.isArray(v) && v.length > 0 && v.every(isMonitor)],
  ['plugin:window|current_monitor', {}, isMonitor],
  ['plugin:window|cursor_position', {}, isPosition],
  ['plugin:window|get_all_windows', {}, is(['main'])],
  ['plugin:window|inner_position', {}, isPosition],
  ['plugin:window|inner_size', {}, is({ width: 800, height: 600 })],
  ['plugin:window|internal_toggle_maximize', { label: 'main' }, is(null)],
  ['plugin:window|is_always_on_top', {}, is(false)],
  ['plugin:window|is_closable', {}, is(true)],
  ['plugin:window|is_decorated', {}, is(true)],
  ['plugin:window|is_enabled', {}, is(true)],
  ['plugin:window|is_focused', {}, isBool],
  ['plugin:window|is_fullscreen', {}, is(false)],
  ['plugin:window|is_maximizable', {}, is(true)],
  ['plugin:window|is_maximized', {}, isBool],
  ['plugin:window|is_minimizable', {}, is(true)],
  ['plugin:window|is_minimized', {}, is(false)],
  ['plugin:window|is_resizable', {}, is(true)],
  ['plugin:window|is_visible', {}, is(true)],
  ['plugin:window|monitor_from_point', { x: 1, y: 1 }, isMonitor],
  ['plugin:window|outer_position', {}, isPosition],
  ['plugin:window|outer_size', {}, isSize],
  ['plugin:window|primary_monitor', {}, isMonitor],
  ['plugin:window|scale_factor', {}, (v) => isNumber(v) && v >= 1],
  ['plugin:window|theme', {}, (v) => v === 'light' || v === 'dark'],
  ['plugin:window|title', {}, (v) => typeof v === 'string' && v.startsWith('Tallvik 0.1.0 - ')],
];

const keys = table.map(([key]) => key);
expect('number of keys', keys.length, 90);
expect('keys are distinct and sorted', keys, [...new Set(keys)].sort());

const unanswered = Symbol('unanswered');
for (const [key, args = {}, check] of table) {
  const call = invoke(key, typeof args === 'function' ? args() : args)
    .then((value) => ({ ok: value }), (error) => ({ error }));
  const outcome = await Promise.race([call, sleep(5000).then(() => unanswered)]);
  if (outcome === unanswered) {
    failures.push(key + ': no answer');
  } else if (!check) {
    expect(key, outcome, { error: unsupported(key) });
  } else if (!('ok' in outcome) || !check(outcome.ok)) {
    failures.push(key + ': unexpected answer ' + JSON.stringify(outcome));
  }
}
// Put the window back the way it was.
await invoke('plugin:window|internal_toggle_maximize', { label: 'main' });

if (failures.length) throw new Error(failures.join('\n'));
return { keys: keys.length };
