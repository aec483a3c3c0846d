// Saving the invoice document: file name, media type, the exact bytes of the text form, and
// the message.

// Watches the object URLs the page makes, to see the blob's type and that its URL is released
// at once, before the message.
const urls = [];
const realCreate = URL.createObjectURL;
const realRevoke = URL.revokeObjectURL;
URL.createObjectURL = (blob) => {
  const url = realCreate.call(URL, blob);
  urls.push({type: blob.type, url, revoked: false, dialogs: driver.dialogs().length});
  return url;
};
URL.revokeObjectURL = (url) => {
  for (const entry of urls) if (entry.url === url) entry.revoked = driver.dialogs().length;
  realRevoke.call(URL, url);
};

async function save() {
  const dialogs = driver.dialogs().length;
  byId('save-json').click();
  const file = await driver.download();
  const bytes = new Uint8Array(await driver.readFile(file.path));
  return {name: file.name, bytes, text: new TextDecoder('utf-8', {fatal: true}).decode(bytes),
          dialogs: driver.dialogs().slice(dialogs)};
}
function sameBytes(what, bytes, text) {
  const want = new TextEncoder().encode(text);
  if (bytes.length !== want.length || bytes.some((b, i) => b !== want[i])) {
    failures.push(`${what}: bytes differ\n--- got ---\n${new TextDecoder().decode(bytes)}` +
                  `\n--- expected ---\n${text}`);
  }
}

// --- the default form ---
let saved = await save();
expect('default name', saved.name, 'faktura-2026-001.json');
sameBytes('default document', saved.bytes, `{
  "company": "Firma s.r.o.",
  "invoiceNumber": "2026-001",
  "items": [
    {
      "name": "Programovanie",
      "qty": 10,
      "price": 50
    }
  ]
}`);
expect('message', saved.dialogs, ['JSON stiahnutý!']);
expect('blob', urls.map((u) => [u.type, u.dialogs, u.revoked]), [['application/json', 0, 0]]);

// --- escapes, untrimmed texts, empty fields and number forms ---
// A text field drops line breaks on its own, so the controls that can reach a document are
// the others; the lone surrogates stay in a field as they are typed.
const tricky = ' Q"B\\T\tB\bF\fU\u0001\u001fS\ud800X\udfffY ';
const unicode = 'Žltý kôň — 5 € ✓ 😀';
byId('company-name').value = tricky;
if (byId('company-name').value !== tricky) throw new Error('the field changed the text');
byId('invoice-number').value = '';
const first = byId('items').firstElementChild.children;
first[0].value = unicode;
first[1].value = '0.5';
first[2].value = '12.5';
byId('add-item').click();
const second = byId('items').lastElementChild.children;
second[1].value = '1e-7';
second[2].value = '1e21';
byId('add-item').click();
const third = byId('items').lastElementChild.children;
third[0].value = '<b>&amp;</b>';
third[2].value = '-3';

saved = await save();
expect('empty number gives', saved.name, 'faktura-.json');
// Non-ASCII is compared as UTF-8 bytes, so an escaped or re-encoded character fails too.
const trickyLine = '" Q\\"B\\\\T\\tB\\bF\\fU\\u0001\\u001fS\\ud800X\\udfffY "';
sameBytes('escaped document', saved.bytes, `{
  "company": ${trickyLine},
  "invoiceNumber": "",
  "items": [
    {
      "name": "${unicode}",
      "qty": 0.5,
      "price": 12.5
    },
    {
      "name": "",
      "qty": 1e-7,
      "price": 1e+21
    },
    {
      "name": "<b>&amp;</b>",
      "qty": 0,
      "price": -3
    }
  ]
}`);
expect('second message', saved.dialogs, ['JSON stiahnutý!']);

// --- a form without rows (only a load can get there; its file chooser needs the driver's
// gesture-carrying click) ---
const empty = await driver.writeFile('empty.json', '{"items": []}');
driver.chooseFile(empty);
await driver.click('#load-json');
for (let i = 0; i < 100 && byId('items').children.length; ++i) {
  await new Promise((resolve) => setTimeout(resolve, 50));
}
byId('invoice-number').value = 'X1';
saved = await save();
expect('no rows', saved.text, `{
  "company": ${trickyLine},
  "invoiceNumber": "X1",
  "items": []
}`);
expect('every blob released before its message',
       urls.map((u) => [u.type, u.revoked === u.dialogs]),
       urls.map(() => ['application/json', true]));

if (failures.length) throw new Error(failures.join('\n'));
return {saved: urls.length};
