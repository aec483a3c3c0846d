// Link interception: clicks that would open a new window (target "_blank", or Ctrl or Shift
// held) on web, mail and phone links go to the system's default handler instead of the web
// view; everything else is left to the web view. The runner makes the default handler a
// recorder that writes each URL it gets into <data folder>/opened.txt (read by openedSoFar).

// Runs after the interceptor (both listen on the window, this one later): notes what the
// interceptor decided, then keeps the web view from following any link during the table.
let blockAfter = false;
let lastPrevented = null;
window.addEventListener('click', (event) => {
  lastPrevented = event.defaultPrevented;
  if (blockAfter) event.preventDefault();
});

// A real pointer click on a link that opens a new window.
const start = location.href;
const link = Object.assign(document.createElement('a'), {
  id: 'opener-real', href: 'https://example.com/real-click?q=1', target: '_blank', textContent: 'odkaz',
});
document.body.append(link);
await driver.click('#opener-real');
expect('the real click was taken over', lastPrevented, true);
expect('the real click reached the default handler', await openedSoFar(), ['https://example.com/real-click?q=1']);
expect('the page did not navigate', location.href, start);

// Synthetic clicks, one anchor each: [what, anchor attributes, event options, taken over?, how]
blockAfter = true;
const cases = [
  ['_blank https', { href: 'https://example.com/1', target: '_blank' }, {}, true],
  ['_blank https with Alt', { href: 'https://example.com/alt', target: '_blank' }, { altKey: true }, false],
  ['_blank https with Meta', { href: 'https://example.com/meta', target: '_blank' }, { metaKey: true }, false],
  ['_blank https, middle button', { href: 'https://example.com/middle', target: '_blank' }, { button: 1 }, false],
  ['no target, Ctrl', { href: 'https://example.com/ctrl' }, { ctrlKey: true }, true],
  ['no target, Shift', { href: 'https://example.com/shift' }, { shiftKey: true }, true],
  ['no target, no key', { href: 'https://example.com/plain' }, {}, false],
  ['_self target', { href: 'https://example.com/self', target: '_self' }, {}, false],
  ['_blank http', { href: 'http://example.com/http', target: '_blank' }, {}, true],
  ['_blank mailto', { href: 'mailto:ana@example.com', target: '_blank' }, {}, true],
  ['_blank tel', { href: 'tel:+421900000000', target: '_blank' }, {}, true],
  ['_blank ftp', { href: 'ftp://example.com/f', target: '_blank' }, {}, false],
  ['_blank to our own origin', { href: 'hull://localhost/index.html', target: '_blank' }, {}, false],
  ['_blank relative', { href: 'other.html', target: '_blank' }, {}, false],
  ['_blank without href', { target: '_blank' }, {}, false],
  ['already prevented by the page', { href: 'https://example.com/page-handled', target: '_blank' }, {}, 'page'],
  ['click on an element inside the link', { href: 'https://example.com/inner', target: '_blank' }, {}, true, 'inner'],
  ['link inside a shadow root', { href: 'https://example.com/shadow', target: '_blank' }, {}, true, 'shadow'],
  ['SVG link (lower-case tag name)', { href: 'https://example.com/svg', target: '_blank' }, {}, true, 'svg'],
];
const expectedUrls = ['https://example.com/real-click?q=1'];
for (const [what, attributes, options, takenOver, how] of cases) {
  const host = document.createElement('div');
  document.body.append(host);
  let anchor;
  if (how === 'svg') {
    const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    anchor = document.createElementNS('http://www.w3.org/2000/svg', 'a');
    svg.append(anchor);
    host.append(svg);
  } else {
    anchor = document.createElement('a');
    (how === 'shadow' ? host.attachShadow({ mode: 'open' }) : host).append(anchor);
  }
  for (const [name, value] of Object.entries(attributes)) anchor.setAttribute(name, value);
  let clicked = anchor;
  if (how === 'inner') clicked = anchor.appendChild(document.createElement('span'));
  if (takenOver === 'page') anchor.addEventListener('click', (event) => event.preventDefault());
  lastPrevented = null;
  clicked.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...options }));
  expect(what + ': default prevented', lastPrevented, takenOver !== false);
  if (takenOver === true) expectedUrls.push(new URL(attributes.href).href);
  host.remove();
}

const got = await openedSoFar();
expect('what reached the default handler', [...got].sort(), [...expectedUrls].sort());
expect('the page did not navigate', location.href, start);

if (failures.length) throw new Error(failures.join('\n'));
return { opened: got.length };
