// Every one of the 90 commands the permission set allows reaches a plug-in that answers it: with
// a real value, or with a real argument error where the real thing would change the window or the
// desktop under the other checks (a menu bar, a pop-up, a tray icon). None stays pending and none
// is met with "not allowed by ACL", "not found" or "not supported".
const invoke = window.__HULL_INTERNALS__.invoke;
// A rejection whose text starts so.
const rejects = (start) => ({ rejects: start });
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
// A 1 x 1 PNG of one opaque colour, and the things the menu commands work on.
const canvas = Object.assign(document.createElement('canvas'), { width: 1, height: 1 });
canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray([9, 8, 7, 255]), 1, 1), 0, 0);
const png = new Uint8Array(await (await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))).arrayBuffer());
const pngPath = await driver.writeFile('acl.png', png);
const [menuRid] = await invoke('plugin:menu|new', { kind: 'Menu', options: { id: 'acl-menu' } });
const [itemRid] = await invoke('plugin:menu|new', { kind: 'MenuItem', options: { id: 'acl-item', text: 'A' } });
const [checkRid] = await invoke('plugin:menu|new', { kind: 'Check', options: { id: 'acl-check' } });
let imageRid;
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
  ['plugin:image|from_bytes', () => png, (v) => isNumber(v)],
  ['plugin:image|from_path', { path: pngPath }, (v) => isNumber(v)],
  ['plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }, (v) => isNumber(v) && (imageRid = v) > 0],
  ['plugin:image|rgba', () => ({ rid: imageRid }), (v) => v instanceof ArrayBuffer && is([1, 2, 3, 4])(Array.from(new Uint8Array(v)))],
  ['plugin:image|size', () => ({ rid: imageRid }), is({ width: 1, height: 1 })],
  ['plugin:menu|append', { rid: menuRid, items: [[itemRid, 'MenuItem']] }, is(null)],
  ['plugin:menu|create_default', {}, (v) => Array.isArray(v) && isNumber(v[0])],
  ['plugin:menu|get', { rid: menuRid, id: 'acl-item' }, is([itemRid, 'MenuItem', 'acl-item'])],
  ['plugin:menu|insert', { rid: menuRid, items: [[checkRid, 'Check']], position: 0 }, is(null)],
  ['plugin:menu|is_checked', { rid: checkRid }, is(false)],
  ['plugin:menu|is_enabled', { rid: itemRid }, is(true)],
  ['plugin:menu|items', { rid: menuRid }, is([[checkRid, 'Check', 'acl-check'], [itemRid, 'MenuItem', 'acl-item']])],
  ['plugin:menu|new', { kind: 'Submenu', options: { text: 'S', items: [{ text: 'x' }] } }, (v) => Array.isArray(v) && isNumber(v[0])],
  ['plugin:menu|popup', { rid: menuRid, window: 'elsewhere' },
   rejects('invalid args `window` for command `popup`: there is no window with the label elsewhere')],
  ['plugin:menu|prepend', { rid: menuRid, items: [{ item: 'Separator' }] }, is(null)],
  ['plugin:menu|remove', { rid: menuRid, item: [checkRid, 'Check'] }, is(null)],
  ['plugin:menu|remove_at', { rid: menuRid, position: 0 }, (v) => Array.isArray(v) && v[1] === 'Predefined'],
  ['plugin:menu|set_accelerator', { rid: itemRid, accelerator: 'Ctrl+Q' }, is(null)],
  ['plugin:menu|set_as_app_menu', { rid: menuRid }, is(null)],
  ['plugin:menu|set_as_help_menu_for_nsapp', { rid: menuRid }, is(null)],
  ['plugin:menu|set_as_window_menu', { rid: itemRid },
   rejects('invalid args `rid` for command `set_as_window_menu`: the menu item acl-item holds no items')],
  ['plugin:menu|set_as_windows_menu_for_nsapp', { rid: menuRid }, is(null)],
  ['plugin:menu|set_checked', { rid: checkRid, checked: true }, is(null)],
  ['plugin:menu|set_enabled', { rid: itemRid, enabled: false }, is(null)],
  ['plugin:menu|set_icon', () => ({ rid: itemRid, icon: imageRid }), is(null)],
  ['plugin:menu|set_text', { rid: itemRid, text: 'B' }, is(null)],
  ['plugin:menu|text', { rid: itemRid }, is('B')],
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
  ['plugin:resources|close', { rid: checkRid }, is(null)],
  // No tray icon is made here (that needs a desktop bus; the tray scenarios have one): each
  // command meets a real argument check instead.
  ['plugin:tray|get_by_id', { id: 'acl-none' }, is(null)],
  ['plugin:tray|new', { options: { icon: 'x' } },
   rejects('invalid args `icon` for command `new`: invalid type: string "x", expected an image\'s resource id or image bytes')],
  ['plugin:tray|remove_by_id', { id: 'acl-none' },
   rejects('invalid args `id` for command `remove_by_id`: there is no tray icon with the id acl-none')],
  ...['set_icon', 'set_icon_as_template', 'set_menu', 'set_show_menu_on_left_click', 'set_temp_dir_path',
      'set_title', 'set_tooltip', 'set_visible'].map((c) => ['plugin:tray|' + c, () => ({ rid: menuRid }),
    rejects('invalid args `rid` for command `' + c + '`: the resource ' + menuRid + ' is not a tray icon')]),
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
  } else if (check.rejects !== undefined) {
    if (typeof outcome.error !== 'string' || !outcome.error.startsWith(check.rejects)) {
      failures.push(key + ': expected the rejection ' + JSON.stringify(check.rejects) + ', got ' + JSON.stringify(outcome));
    }
  } else if (!('ok' in outcome) || !check(outcome.ok)) {
    failures.push(key + ': unexpected answer ' + JSON.stringify(outcome));
  }
}
// Put the window back the way it was.
await invoke('plugin:window|internal_toggle_maximize', { label: 'main' });

if (failures.length) throw new Error(failures.join('\n'));
return { keys: keys.length };
