// Long and hostile invoice documents: a file over the size limit and one nested too deeply are
// refused before they are parsed and leave the form as it was; a long document puts every row
// into the form at once (totals, save and export see them all) while only the rows near the
// view are laid out.
const kOk = '✅ JSON načítaný!';
const kBad = '❌ Chybný JSON súbor!';
const kMaxBytes = 20 * 1024 * 1024;
const kMaxNesting = 64;

async function waitFor(what, condition) {
  if (!await until(condition)) fail('never happened: ' + what);
}
let fileCount = 0;
async function load(content) {
  const path = await driver.writeFile(`doc-${++fileCount}.json`, content);
  const seen = driver.dialogs().length;
  driver.chooseFile(path);
  await driver.click('#load-json');
  await waitFor('the message of a load', () => driver.dialogs().length > seen);
  const dialogs = driver.dialogs().slice(seen);
  if (dialogs.length !== 1) fail(`a load showed ${JSON.stringify(dialogs)}`);
  return dialogs[0];
}
const formState = () => [
  Array.from(document.querySelectorAll('input[id]'), (i) => i.value),
  Array.from(byId('items').children, (row) => Array.from(row.children, (i) => i.value)),
  Array.from(document.getElementsByClassName('total')[0].rows, (r) => r.textContent),
];
const padTo = (text, bytes) => text + ' '.repeat(bytes - new TextEncoder().encode(text).length);

// --- the size limit: a valid document one byte over it is refused, one at it loads ---
const atLimit = padTo('{"company": "Na hranici", "items": [{"name": "a", "qty": 1, "price": 2}]}',
                      kMaxBytes);
expect('a document at the limit', await load(atLimit), kOk);
expect('it was applied', byId('company-name').value, 'Na hranici');
let before = formState();
const overLimit = padTo('{"company": "Nad hranicou", "items": []}', kMaxBytes + 1);
expect('a document over the limit', await load(overLimit), kBad);
expect('over the limit: form unchanged', formState(), before);

// --- nesting: the depth a document may reach, counted as the parser would ---
// document, items and item make three levels; the description adds the rest.
const nested = (levels) => '{"company": "Hlboko ' + levels + '", "items": [{"name": ' +
    '['.repeat(levels - 3) + '"x"' + ']'.repeat(levels - 3) + ', "qty": 1, "price": 1}]}';
expect('nesting at the limit', await load(nested(kMaxNesting)), kOk);
expect('it was applied', byId('company-name').value, 'Hlboko ' + kMaxNesting);
before = formState();
expect('nesting one over the limit', await load(nested(kMaxNesting + 1)), kBad);
expect('too deep: form unchanged', formState(), before);
// A bracket inside a string, escaped quotes included, is text, not nesting.
const brackets = '[{'.repeat(200) + '\\"[';
expect('brackets in strings',
       await load(`{"company": "${brackets}", "items": [{"name": "]]}\\\\", "qty": 1}]}`), kOk);
expect('brackets kept as text', byId('company-name').value, brackets.replace('\\"', '"'));
// A file of nothing but brackets, as large as allowed, is refused, and the page lives on.
const wall = '['.repeat(kMaxBytes / 2) + ']'.repeat(kMaxBytes / 2);
before = formState();
expect('a wall of brackets', await load(wall), kBad);
expect('wall: form unchanged', formState(), before);

// --- a long document ---
const kRows = 3000;
const items = Array.from({length: kRows}, (_, i) => ({name: 'R' + i, qty: (i % 5) + 1,
                                                     price: (i % 7) + 0.5}));
let subtotal = 0;
for (const {qty, price} of items) subtotal += qty * price;
byId('vat-rate').value = '20';
expect('long document', await load(JSON.stringify({invoiceNumber: 'L-1', items})), kOk);
// Straight after the message every row is in the form, in order, and counted.
const rows = byId('items').children;
expect('every row is in the form', rows.length, kRows);
expect('rows in order', [0, 1, 999, kRows - 1].map((i) => rows[i].children[0].value),
       ['R0', 'R1', 'R999', 'R' + (kRows - 1)]);
expect('totals over every row', document.querySelector('.total tr').cells[1].textContent,
       subtotal.toFixed(2) + ' €');
// Not every row is laid out: that is what keeps a long load short.
const laidOut = () => Array.from(rows).filter((row) => row.getClientRects().length).length;
const shownAtFirst = laidOut();
if (shownAtFirst >= kRows) fail('every row was laid out at once');

// A save made now holds every row.
byId('save-json').click();
const saved = JSON.parse(new TextDecoder().decode(await driver.readFile((await driver.download()).path)));
expect('save sees every row', saved.items.length, kRows);
expect('save keeps the order', saved.items[kRows - 1], items[kRows - 1]);

// An image of this many rows is more than the engine can hold: the export says so at once,
// without laying out every row first, and downloads nothing (the next save is the next download).
let seen = driver.dialogs().length;
byId('generate-pdf').click();
await waitFor('the export message', () => driver.dialogs().length > seen);
expect('too large to export', driver.dialogs().slice(seen),
       ['❌ Faktúra je príliš veľká na export obrázka!']);
if (laidOut() >= kRows) fail('every row was laid out for an image that cannot be made');
byId('save-json').click();
expect('no image came', (await driver.download()).name, 'faktura-L-1 (1).json');

// Scrolling to the end of the shown rows brings the next ones; scrolling on shows them all.
for (let shown = laidOut(); shown < kRows; shown = laidOut()) {
  byId('add-item').scrollIntoView();
  await waitFor('the next rows near the view', () => laidOut() > shown);
}
expect('all rows shown by scrolling', laidOut(), kRows);

// --- an export straight after a load draws every row ---
window.scrollTo(0, 0);
const exportRows = Array.from({length: 250}, (_, i) => ({name: 'E' + i, qty: 1, price: 1}));
expect('document to export', await load(JSON.stringify({items: exportRows})), kOk);
if (laidOut() >= 250) fail('the rows to export were all laid out before the export');
seen = driver.dialogs().length;
byId('generate-pdf').click();
const image = await createImageBitmap(new Blob([await driver.readFile((await driver.download()).path)]));
const form = byId('invoice-form').getBoundingClientRect();
expect('every row laid out for the image', laidOut(), 250);
expect('the image is the whole form', image.height, 2 * Math.ceil(form.height));
await waitFor('the export message', () => driver.dialogs().length > seen);

if (failures.length) throw new Error(failures.join('\n'));
return {shownAtFirst};
