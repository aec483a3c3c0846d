// Loading invoice documents: round trip, what valid documents of odd shapes do, and refusals,
// which leave the form and the totals table exactly as they were.
const kOk = '✅ JSON načítaný!';
const kBad = '❌ Chybný JSON súbor!';

// The web view opens a file chooser only inside a user gesture, which a scenario loses at its
// first await; the driver's click comes from outside the page and carries one.
const clickLoad = () => driver.click('#load-json');

// Chooses the file, clicks the button and waits for the message the load ends with.
let loads = 0;
async function loadPath(path) {
  ++loads;
  const seen = driver.dialogs().length;
  driver.chooseFile(path);
  await clickLoad();
  await until(() => driver.dialogs().length !== seen);
  const dialogs = driver.dialogs().slice(seen);
  if (dialogs.length !== 1) throw new Error(`load of ${path} showed ${JSON.stringify(dialogs)}`);
  return dialogs[0];
}
let fileCount = 0;
async function load(content) {
  return loadPath(await driver.writeFile(`doc-${++fileCount}.json`, content));
}

function snapshot() {
  const table = document.getElementsByClassName('total')[0];
  return {
    fields: Array.from(document.querySelectorAll('input[id]'), (i) => [i.id, i.value]),
    rows: Array.from(byId('items').children, (row) => [row.className].concat(
        Array.from(row.children, (i) => [i.value, i.getAttribute('step'), i.getAttribute('min'),
                                         i.placeholder]))),
    totals: Array.from(table.rows, (r) => Array.from(r.cells, (c) => c.textContent)),
    table,
  };
}
const rowValues = () => Array.from(byId('items').children, (row) =>
    Array.from(row.children, (i) => i.value));
const amounts = () => snapshot().totals.map((r) => r[1]);
function edit(input, value) {
  input.value = value;
  input.dispatchEvent(new Event('input', {bubbles: true}));
}

// --- round trip of a saved document ---
edit(byId('company-name'), 'Nová <firma> & "synovia"');
edit(byId('invoice-number'), 'R-7');
byId('add-item').click();
let last = byId('items').lastElementChild.children;
edit(last[0], 'Konzultácia');
edit(last[2], '80');  // quantity left empty: saved as 0
byId('add-item').click();
last = byId('items').lastElementChild.children;
edit(last[1], '2.5');
edit(last[2], '19.99');
byId('save-json').click();
const saved = await driver.download();
const before = snapshot();

edit(byId('company-name'), 'Iná');
edit(byId('invoice-number'), 'Z-1');
expect('load of the saved file', await loadPath(saved.path), kOk);
const after = snapshot();
expect('round trip: company and number', after.fields, before.fields);
expect('round trip: rows', after.rows, [
  ['item', ['Programovanie', null, null, 'Popis'], ['10', '0.1', null, 'Množ.'],
   ['50', '0.01', null, 'Cena']],
  ['item', ['Konzultácia', null, null, 'Popis'], ['0', '0.1', null, 'Množ.'],
   ['80', '0.01', null, 'Cena']],
  ['item', ['', null, null, 'Popis'], ['2.5', '0.1', null, 'Množ.'],
   ['19.99', '0.01', null, 'Cena']],
]);
expect('round trip: totals', after.totals, before.totals);
expect('round trip: table rebuilt', after.table !== before.table, true);
expect('loaded rows have no ids', byId('items').querySelectorAll('[id]').length, 0);

// --- valid documents; fields the document does not hold keep what they show ---
// Every other field gets a value of its own first, so "unchanged" cannot pass by accident.
const unheld = {
  'company-address': 'Ulica 1', 'company-city': 'Nitra', 'invoice-date': '2025-12-31',
  'invoice-due': '2026-01-31', 'vat-rate': '20', 'customer-name': 'K', 'customer-address': 'A',
  'customer-city': 'B',
};
for (const [id, value] of Object.entries(unheld)) edit(byId(id), value);

const kPrevious = 'keep';
const valid = [
  // [what, document, company, invoice number, rows as [name, qty, price], amounts]
  ['empty company and no number keep the fields',
   '{"company": "", "items": [{"name": "A", "qty": 2, "price": 3}]}', kPrevious, kPrevious,
   [['A', '2', '3']], ['6.00 €', '1.20 €', '7.20 €']],
  ['empty items removes every row', '{"items": []}', kPrevious, kPrevious, [],
   ['0.00 €', '0.00 €', '0.00 €']],
  ['falsy company, number and items', '{"company": 0, "invoiceNumber": false, "items": null}',
   kPrevious, kPrevious, [], ['0.00 €', '0.00 €', '0.00 €']],
  ['an empty object removes every row', '{}', kPrevious, kPrevious, [],
   ['0.00 €', '0.00 €', '0.00 €']],
  ['markup stays text',
   '{"company": "<img src=x onerror=alert(1)>", "invoiceNumber": "<b>&amp;</b>",' +
   ' "items": [{"name": "<i>\\"x\\" & \'y\'</i>", "qty": 1, "price": 1}]}',
   '<img src=x onerror=alert(1)>', '<b>&amp;</b>', [['<i>"x" & \'y\'</i>', '1', '1']],
   ['1.00 €', '0.20 €', '1.20 €']],
  ['text forms of other types',
   '{"company": true, "invoiceNumber": 42, "items": [' +
   '{"name": [1, "a", null, [2, 3]], "qty": "7", "price": "abc"},' +
   '{"name": {"a": 1}, "qty": 0.5, "price": 1e21},' +
   '{"name": 12.50, "qty": -3, "price": true}]}',
   'true', '42', [['1,a,,2,3', '7', ''], ['[object Object]', '0.5', '1e+21'], ['12.5', '-3', '']],
   ['500000000000000000000.00 €', '100000000000000000000.00 €', '600000000000000000000.00 €']],
  ['falsy item members', '{"items": [{"name": "", "qty": 0, "price": null}, {}]}', kPrevious,
   kPrevious, [['', '0', '0'], ['', '0', '0']], ['0.00 €', '0.00 €', '0.00 €']],
  ['items that are not objects read as empty rows', '{"items": [5, "x", true, []]}', kPrevious,
   kPrevious, [['', '0', '0'], ['', '0', '0'], ['', '0', '0'], ['', '0', '0']],
   ['0.00 €', '0.00 €', '0.00 €']],
  ['a UTF-8 byte-order mark is dropped', '\ufeff{"company": "Čaj", "items": []}', 'Čaj',
   kPrevious, [], ['0.00 €', '0.00 €', '0.00 €']],
];
for (const [what, content, company, number, rows, expectedAmounts] of valid) {
  const companyBefore = byId('company-name').value;
  const numberBefore = byId('invoice-number').value;
  expect(`${what}: message`, await load(content), kOk);
  expect(`${what}: company`, byId('company-name').value,
         company === kPrevious ? companyBefore : company);
  expect(`${what}: number`, byId('invoice-number').value,
         number === kPrevious ? numberBefore : number);
  expect(`${what}: rows`, rowValues(), rows);
  expect(`${what}: amounts`, amounts(), expectedAmounts);
  expect(`${what}: one table`, document.getElementsByClassName('total').length, 1);
}
expect('markup made no elements', document.querySelectorAll('#invoice-form img, #items i').length,
       0);
expect('unheld fields', Object.keys(unheld).map((id) => byId(id).value), Object.values(unheld));
expect('rate label with no rows', snapshot().totals[1][0], 'DPH 20%:');

// A UTF-16 file with its byte-order mark is read in that encoding.
const utf16 = new Uint8Array([0xff, 0xfe, ...Array.from('{"company":"Ž"}').flatMap(
    (ch) => [ch.charCodeAt(0) & 0xff, ch.charCodeAt(0) >> 8])]);
expect('UTF-16 document', await loadPath(await driver.writeFile('utf16.json', utf16.buffer)),
       kOk);
expect('UTF-16 company', byId('company-name').value, 'Ž');

// --- refusals: all or nothing ---
await load('{"company": "Pred", "invoiceNumber": "P-1", "items": [' +
           '{"name": "a", "qty": 3, "price": 7}, {"name": "b", "qty": 1, "price": 1}]}');
const refused = [
  ['not JSON', '{"company": "X", '],
  ['empty file', ''],
  ['the JSON null', 'null'],
  ['an array', '[{"name": "a", "qty": 1, "price": 1}]'],
  ['an empty array', '[]'],
  ['a string', '"Firma"'],
  ['a number', '42'],
  ['true', 'true'],
  ['false', 'false'],
  ['items is an object', '{"company": "X", "invoiceNumber": "N", "items": {"0": {}}}'],
  ['items is a number', '{"company": "X", "invoiceNumber": "N", "items": 5}'],
  ['items is a text', '{"company": "X", "invoiceNumber": "N", "items": "abc"}'],
  ['items is true', '{"company": "X", "invoiceNumber": "N", "items": true}'],
  ['items holds null', '{"company": "X", "items": [{"name": "a", "qty": 1, "price": 1}, null]}'],
  ['items holds only null', '{"items": [null]}'],
  ['a company that has no text form', '{"company": {"toString": 1}, "items": []}'],
  ['a description that has no text form',
   '{"company": "X", "items": [{"name": [{"toString": 1}], "qty": 1, "price": 1}]}'],
];
const stable = snapshot();
for (const [what, content] of refused) {
  expect(`${what}: message`, await load(content), kBad);
  const now = snapshot();
  expect(`${what}: form unchanged`, [now.fields, now.rows, now.totals],
         [stable.fields, stable.rows, stable.totals]);
  expect(`${what}: table untouched`, now.table === stable.table, true);
}

// --- cancelling the chooser ---
// The load after it is the sentinel: a refused document, which changes nothing itself. Once its
// message is in, anything the cancelled chooser led to has happened.
const seen = driver.dialogs().length;
driver.chooseFile(null);
await clickLoad();
expect('the load after a cancel', await load('not a document'), kBad);
const cancelled = snapshot();
expect('cancel shows nothing', driver.dialogs().slice(seen), [kBad]);
expect('cancel changes nothing',
       [cancelled.fields, cancelled.rows, cancelled.table === stable.table],
       [stable.fields, stable.rows, true]);

// One message per load, and the one of the save in the round trip; nothing came late.
expect('messages in all', driver.dialogs().length, loads + 1);

if (failures.length) throw new Error(failures.join('\n'));
return {valid: valid.length, refused: refused.length};
