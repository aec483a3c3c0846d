// What the bridge refuses: forged keys, plug-in commands without permission; and what the page
// cannot change: the opener member.

// A call with a made-up key must never be answered: either the request fails outright or the
// reply carries no verdict for the bridge to act on.
const forged = await fetch('ipc://localhost/greet', {
  method: 'POST',
  body: JSON.stringify({ name: 'Ana' }),
  headers: {
    'Content-Type': 'application/json',
    'Hull-Callback': '1',
    'Hull-Error': '2',
    'Hull-Invoke-Key': '0123456789abcdef0123456789abcdef',
  },
}).then((response) => ({ status: response.status, verdict: response.headers.get('Hull-Response') }),
        (error) => ({ failed: String(error) }));
if (!forged.failed && forged.verdict !== null) {
  failures.push('forged key was answered: ' + JSON.stringify(forged));
}
// Nor is one whose body has the shape of a call with a made-up key in front.
const forgedBody = await fetch('ipc://localhost/greet', {
  method: 'POST',
  body: '0123456789abcdef0123456789abcdef\n1\n2\napplication/json\n{"name":"Ana"}',
}).then((response) => ({ status: response.status, verdict: response.headers.get('Hull-Response') }),
        (error) => ({ failed: String(error) }));
if (!forgedBody.failed && forgedBody.verdict !== null) {
  failures.push('forged body was answered: ' + JSON.stringify(forgedBody));
}
// The same request without any key fares no better.
const keyless = await fetch('ipc://localhost/greet', {
  method: 'POST',
  body: '{"name":"Ana"}',
  headers: { 'Content-Type': 'application/json', 'Hull-Callback': '1', 'Hull-Error': '2' },
}).then((response) => response.headers.get('Hull-Response'), () => null);
if (keyless !== null) failures.push('keyless call was answered: ' + keyless);

// The key itself is not something the page can read off the bridge.
const visible = JSON.stringify([window.__HULL_INTERNALS__, Object.getOwnPropertyNames(window.__HULL_INTERNALS__)]);
if (/[0-9a-f]{32}/.test(visible)) failures.push('something key-like is visible on the bridge: ' + visible);

// Nor can a page read it off the objects the bridge hands to the engine: getters planted on the
// shared prototypes see whatever the engine looks up there while it reads a call's options.
const seen = [];
const planted = ['referrerPolicy', 'signal', 'mode', 'credentials', 'cache', 'redirect', 'integrity',
  'keepalive', 'window', 'duplex', 'priority', 'referrer', 'method', 'body', 'headers'];
for (const name of planted) {
  Object.defineProperty(Object.prototype, name, {
    configurable: true,
    get() { seen.push(this); return undefined; },
  });
}
const realAppend = Headers.prototype.append;
const realSet = Headers.prototype.set;
Headers.prototype.append = function (name, value) { seen.push({ [name]: value }); return realAppend.call(this, name, value); };
Headers.prototype.set = function (name, value) { seen.push({ [name]: value }); return realSet.call(this, name, value); };
let greetedWhileWatched;
try {
  greetedWhileWatched = await window.__HULL__.core.invoke('greet', { name: 'Ana' });
} finally {
  for (const name of planted) delete Object.prototype[name];
  Headers.prototype.append = realAppend;
  Headers.prototype.set = realSet;
}
if (greetedWhileWatched !== "Hello, Ana! You've been greeted from C++!") {
  failures.push('greet failed while the prototypes were watched: ' + greetedWhileWatched);
}
const leaked = seen.map((object) => {
  try {
    const headers = object && object.headers;
    const pairs = headers instanceof Headers ? [...headers] : Object.entries(headers || object || {});
    return JSON.stringify(pairs);
  } catch (error) {
    return '';
  }
}).filter((text) => /hull-invoke-key|[0-9a-f]{32}/i.test(text));
if (leaked.length) failures.push('the invoke key reached page script: ' + leaked.join(' '));

// Frames never get the bridge, not even one of our own pages: the bridge carries the key.
const frame = document.createElement('iframe');
frame.src = '/index.html?framed';
const framed = new Promise((resolve) => { frame.onload = resolve; });
document.body.appendChild(frame);
await framed;
if (frame.contentWindow.__HULL_INTERNALS__ !== undefined || frame.contentWindow.__HULL__ !== undefined) {
  failures.push('a frame got the bridge');
}
frame.remove();

const refused = await window.__HULL__.core.invoke('plugin:window|set_title', { label: 'main', value: 'x' })
  .then((value) => ({ resolved: value }), (error) => error);
if (refused !== 'Command plugin:window|set_title not allowed by ACL') {
  failures.push('set_title was not refused by the ACL: ' + JSON.stringify(refused));
}
if (document.title === 'x') failures.push('the refused call changed the title');

const hull = window.__HULL__;
const opener = hull.opener;
const descriptor = Object.getOwnPropertyDescriptor(hull, 'opener');
if (!opener || ['openUrl', 'openPath', 'revealItemInDir'].some((name) => typeof opener[name] !== 'function')) {
  failures.push('opener member missing or incomplete: ' + JSON.stringify(descriptor));
} else {
  if (descriptor.writable || descriptor.configurable) failures.push('opener is not read-only');
  if (Reflect.set(hull, 'opener', {}) || Reflect.deleteProperty(hull, 'opener') || hull.opener !== opener) {
    failures.push('opener could be replaced or removed');
  }
  if (Reflect.set(opener, 'openUrl', () => {}) || !Object.isFrozen(opener)) failures.push('opener functions can be replaced');
}
if (Reflect.set(window, '__HULL__', {}) || window.__HULL__ !== hull) failures.push('__HULL__ could be replaced');

if (failures.length) throw new Error(failures.join('\n'));
return { forged };
