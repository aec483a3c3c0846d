// The permission check from the real page of the main window: what the set lets through is
// answered by its plug-in, what it leaves out is refused with the exact text, before any
// plug-in (the opener's open_path among them) sees it.
const invoke = window.__HULL_INTERNALS__.invoke;
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error }));
const refused = (command) => ({ error: `Command ${command} not allowed by ACL` });
const title = 'Tallvik 0.1.0 - tallvik.example - Ing. Jana Vzorová, účtovníčka';

const cases = [
  ['title of the calling window', 'plugin:window|title', {}, { ok: title }],
  ['title by label', 'plugin:window|title', { label: 'main' }, { ok: title }],
  ['title of a window that does not exist', 'plugin:window|title', { label: 'other' },
   { error: 'there is no window with the label other' }],
  ['set_title is outside the set', 'plugin:window|set_title', { label: 'main', value: 'x' },
   refused('plugin:window|set_title')],
  ['open_path is outside the set', 'plugin:opener|open_path', { path: '/' },
   refused('plugin:opener|open_path')],
  ['a plug-in nobody has', 'plugin:nothing|title', {}, refused('plugin:nothing|title')],
  ['no command part', 'plugin:window', {}, refused('plugin:window')],
  ['name in other case', 'plugin:Window|title', {}, refused('plugin:Window|title')],
  ['trailing part', 'plugin:window|title|x', {}, refused('plugin:window|title|x')],
  ['application facts', 'plugin:app|name', {}, { ok: 'tallvik' }],
  ['the host command stays unchecked', 'greet', { name: 'Ana' },
   { ok: "Hello, Ana! You've been greeted from C++!" }],
];
for (const [what, command, args, expected] of cases) {
  expect(what, await settle(invoke(command, args)), expected);
}
if (document.title === 'x') failures.push('the refused set_title changed something');
expect('title through the global API', await window.__HULL__.window.getCurrentWindow().title(), title);

if (failures.length) throw new Error(failures.join('\n'));
return { cases: cases.length };
