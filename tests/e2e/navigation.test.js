// The invoice window stays on the application origin: every way a page can send it elsewhere is
// refused, and the invoice page with everything typed into it stays where it was. Web, mail and
// phone links that open a new window still go to the default handler (opener-links). A page's
// own move to a local file the engine stops by itself; a file dropped on the window is the
// shell's to refuse (ipc-drop).
//
// Each attempt ends on two observed events, never on a pause: the shell reports the refusal of
// that very address to the driver, then a round trip to the host, by whose answer anything the
// attempt set going has reached the host. Only then are the address and the form looked at.
const form = byId('invoice-form');
const start = location.href;
byId('company-name').value = 'Neuložená firma, s.r.o.';
const firstItem = form.querySelector('.item input');
firstItem.value = 'Položka, ktorú nikto neuložil';
const typed = () => [byId('company-name').value, firstItem.value];
const typedBefore = typed();

// How far a page got in leaving: "beforeunload" is asked once a navigation may start, "pagehide"
// when the page is actually going.
const seen = { beforeunload: 0, pagehide: 0 };
window.addEventListener('beforeunload', () => ++seen.beforeunload);
window.addEventListener('pagehide', () => ++seen.pagehide);

const clickLink = (attributes) => () => {
  const link = Object.assign(document.createElement('a'), { textContent: 'preč' });
  for (const [name, value] of Object.entries(attributes)) link.setAttribute(name, value);
  document.body.append(link);
  link.click();
  link.remove();
};
const submitForm = (attributes) => () => {
  const other = document.createElement('form');
  for (const [name, value] of Object.entries(attributes)) other.setAttribute(name, value);
  other.append(Object.assign(document.createElement('input'), { name: 'q', value: 'faktúra' }));
  document.body.append(other);
  other.submit();
  other.remove();
};
const htmlBlob = () => URL.createObjectURL(new Blob(['<p>preč</p>'], { type: 'text/html' }));
let lastBlob = null;

// [what, attempt, the address the shell must report refused, refused once the answer arrived]
const cases = [
  ['location to http', () => { location = 'http://example.invalid/preč'; }, 'http://example.invalid/'],
  ['location.assign to https', () => location.assign('https://example.invalid/a'), 'https://example.invalid/a'],
  ['location.replace to https', () => location.replace('https://example.invalid/r'), 'https://example.invalid/r'],
  ['plain link', clickLink({ href: 'https://example.invalid/link' }), 'https://example.invalid/link'],
  ['link to _top', clickLink({ href: 'http://example.invalid/top', target: '_top' }), 'http://example.invalid/top'],
  ['form posted to _top', submitForm({ method: 'post', action: 'http://example.invalid/post', target: '_top' }),
   'http://example.invalid/post'],
  ['form sent by GET', submitForm({ action: 'https://example.invalid/get' }), 'https://example.invalid/get?q='],
  ['about:blank', () => { location = 'about:blank'; }, 'about:blank'],
  ['IPC origin', () => { location = 'ipc://localhost/greet'; }, 'ipc://localhost/greet'],
  ['our scheme, another host', () => { location = 'hull://other-host/'; }, 'hull://other-host/'],
  ['our host, another port', () => { location = 'hull://localhost:8080/'; }, 'hull://localhost:8080/'],
  ['mail link in place', clickLink({ href: 'mailto:ana@example.com' }), 'mailto:ana@example.com'],
  ['phone link in place', () => { location = 'tel:+421900000000'; }, 'tel:+421900000000'],
  ['window.open into this window', () => window.open('https://example.invalid/self', '_self'),
   'https://example.invalid/self'],
  // Allowed to start, as a download of the page's would be; what came back is kept out.
  ['a document the page made', () => { location = lastBlob = htmlBlob(); }, () => lastBlob, 'page'],
];

for (const [what, attempt, address, stage] of cases) {
  const refusedBefore = driver.refusedNavigations().length;
  seen.beforeunload = seen.pagehide = 0;
  attempt();
  const expected = typeof address === 'function' ? address() : address;
  let refused = [];
  for (let waited = 0; !refused.some((uri) => uri.startsWith(expected)); waited += 20) {
    if (waited > 5000) fail(`${what}: the shell never refused ${expected} (refused: ${JSON.stringify(refused)})`);
    await sleep(20);  // polls the driver's record
    refused = driver.refusedNavigations().slice(refusedBefore);
  }
  await roundTrip();
  expect(`${what}: address`, location.href, start);
  expect(`${what}: the same form`, byId('invoice-form') === form, true);
  expect(`${what}: typed text`, typed(), typedBefore);
  expect(`${what}: the page was not hidden`, seen.pagehide, 0);
  if (stage !== 'page') expect(`${what}: the page was not asked to leave`, seen.beforeunload, 0);
}

// Inside the page's own origin nothing is refused: a jump to a fragment stays in the document.
const refusedBefore = driver.refusedNavigations().length;
const jumped = new Promise((resolve) => window.addEventListener('hashchange', resolve, { once: true }));
location.hash = 'polozky';
await within(jumped, 5000, 'the jump to a fragment');
await roundTrip();
expect('fragment: nothing refused', driver.refusedNavigations().slice(refusedBefore), []);
expect('fragment: address', location.href, start + '#polozky');
expect('fragment: typed text', typed(), typedBefore);

if (failures.length) throw new Error(failures.join('\n'));
return { attempts: cases.length };
