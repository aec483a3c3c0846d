// Adding item rows, and which events rebuild the totals table.
const table = () => document.getElementsByClassName('total')[0];
const amounts = () => Array.from(table().rows, (r) => r.cells[1].textContent);
const defaults = ['500.00 €', '115.00 €', '615.00 €'];
function edit(input, value) {
  input.value = value;
  input.dispatchEvent(new Event('input', {bubbles: true}));
}

// One click, one row: a second handler (say, a listener next to the property) would add two.
const items = byId('items');
let before = table();
byId('add-item').click();
expect('rows after one click', items.children.length, 2);
const added = items.lastElementChild;
expect('added row', [added.tagName, added.className], ['DIV', 'item']);
expect('added inputs', Array.from(added.children, (i) => [
  i.tagName, i.type, i.id, i.placeholder, i.value, i.getAttribute('step'), i.getAttribute('min'),
]), [
  ['INPUT', 'text', '', 'Popis', '', null, null],
  ['INPUT', 'number', '', 'Množ.', '', '0.1', '0'],
  ['INPUT', 'number', '', 'Cena', '', '0.01', '0'],
]);
expect('amounts after adding', amounts(), defaults);
expect('a new table after adding', table() !== before, true);
expect('one table after adding', document.getElementsByClassName('total').length, 1);
expect('table after add-item', byId('add-item').nextSibling === table(), true);

byId('add-item').click();
byId('add-item').click();
expect('rows after three clicks', items.getElementsByClassName('item').length, 4);
expect('one table after three clicks', document.querySelectorAll('table').length, 1);

// Rows added after start-up take part through the one document listener.
const last = items.lastElementChild;
edit(last.children[1], '2');
edit(last.children[2], '25');
expect('amounts with an added row', amounts(), ['550.00 €', '126.50 €', '676.50 €']);

// Any edit anywhere rebuilds the table, even in fields that take no part in the totals.
for (const id of ['company-name', 'invoice-date', 'customer-city']) {
  before = table();
  edit(byId(id), id === 'invoice-date' ? '2026-04-01' : 'x');
  expect(`${id} rebuilds the table`, table() !== before, true);
  expect(`${id} keeps the amounts`, amounts(), ['550.00 €', '126.50 €', '676.50 €']);
  expect(`${id} leaves one table`, document.getElementsByClassName('total').length, 1);
}
const description = items.firstElementChild.children[0];
before = table();
edit(description, 'Iné');
expect('a description edit rebuilds the table', table() !== before, true);

// Between edits the table is left alone: a value set by a script raises no event. Every table
// put into the page from here on is recorded; after two frames (where deferred work would run)
// the next event is the sentinel, and its table must be the only one.
const built = new MutationObserver(() => {});
built.observe(document.body, {childList: true, subtree: true});
const tablesBuilt = () => built.takeRecords().flatMap((record) => Array.from(record.addedNodes))
    .filter((node) => node.classList && node.classList.contains('total'));
before = table();
byId('vat-rate').value = '10';
items.firstElementChild.children[1].value = '1';
for (let frame = 0; frame < 2; ++frame) await new Promise((resolve) => requestAnimationFrame(resolve));
expect('no rebuild without an event', [table() === before, amounts()],
       [true, ['550.00 €', '126.50 €', '676.50 €']]);
byId('vat-rate').dispatchEvent(new Event('input', {bubbles: true}));
const sentinelTables = tablesBuilt();
expect('only the event built a table', sentinelTables.length === 1 && sentinelTables[0] === table(), true);
built.disconnect();
expect('the next event recomputes', amounts(), ['100.00 €', '10.00 €', '110.00 €']);

if (failures.length) throw new Error(failures.join('\n'));
return {rows: items.children.length};
