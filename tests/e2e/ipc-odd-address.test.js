// A page of ours stays ours whatever it writes into its own address: after history.replaceState
// to a query or fragment with a bad percent-escape, or a UTF-8 escape cut short, greet still
// answers, a plug-in command still passes the permission check (it admits our own origin only),
// and our own files are still served to the page, naming only our origin.
const invoke = window.__HULL__.core.invoke;
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error: String(error?.message ?? error) }));
const start = location.href;
const greeting = "Hello, Ana! You've been greeted from C++!";
const version = await invoke('plugin:app|version');

const odd = ['?q=%zz', '#%', '?q=%', '?x=%E2%82', '#%E2%8', '?%C3#%FF', '/%zz/%?q=%zz#%', '?q=%00#%0'];
for (const tail of odd) {
  history.replaceState(null, '', '/index.html' + tail);
  const address = location.href;
  expect(`${tail}: greet`, await settle(invoke('greet', { name: 'Ana' })), { ok: greeting });
  expect(`${tail}: a command for our origin only`, await settle(invoke('plugin:app|version')), { ok: version });
  const served = await fetch('/index.js');
  expect(`${tail}: served`, [served.status, served.headers.get('Access-Control-Allow-Origin')],
         [200, 'hull://localhost']);
  expect(`${tail}: the address is the page's own`, location.href, address);
}
history.replaceState(null, '', start);

if (failures.length) throw new Error(failures.join('\n'));
return { addresses: odd.length };
