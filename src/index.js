'use strict';

// The invoice lives only in the form's fields: every handler reads them afresh and nothing is
// cached between events.

const kDefaultRate = 23;

// Number fields give either '' or a valid decimal number, so parseFloat's prefix reading is
// the whole reading in practice; NaN means "no number".
function readNumber(input) {
  return parseFloat(input.value);
}

function readNumberOr(input, fallback) {
  const value = readNumber(input);
  return Number.isNaN(value) ? fallback : value;
}

// toFixed rounds the exact binary value half away from zero (1.005 -> "1.00" because its double
// lies below 1.005), prints -0 as "0.00", and falls back to the shortest form for |x| >= 1e21
// and for non-finite values, which is exactly the amount form we show.
function formatAmount(value) {
  return value.toFixed(2) + ' €';
}

function totalsRow(label, amount, className) {
  const row = document.createElement('tr');
  if (className) row.className = className;
  const labelCell = document.createElement('td');
  const amountCell = document.createElement('td');
  if (className === 'grand') {
    labelCell.appendChild(document.createElement('strong')).textContent = label;
    amountCell.appendChild(document.createElement('strong')).textContent = amount;
  } else {
    labelCell.textContent = label;
    amountCell.textContent = amount;
  }
  row.append(labelCell, amountCell);
  return row;
}

function updateTotals() {
  let subtotal = 0;
  for (const row of document.getElementsByClassName('item')) {
    const fields = row.children;
    subtotal += readNumberOr(fields[1], 0) * readNumberOr(fields[2], 0);
  }

  // An empty field means "not filled in yet", so the usual rate applies; a typed 0 is a real
  // 0 % invoice and must be charged as such.
  const rate = readNumberOr(document.getElementById('vat-rate'), kDefaultRate);
  const vat = subtotal * (rate / 100);
  const total = subtotal + vat;

  // Built complete before it touches the document, so a form with many rows pays for one
  // insertion rather than one per cell.
  const table = document.createElement('table');
  table.className = 'table total';
  table.append(
      totalsRow('Celkom bez DPH:', formatAmount(subtotal)),
      totalsRow('DPH ' + String(rate) + '%:', formatAmount(vat)),
      totalsRow('SPOLU:', formatAmount(total), 'grand'));

  const previous = document.getElementsByClassName('total')[0];
  if (previous) previous.remove();
  document.getElementById('add-item').after(table);
}

function makeItemRow(name, qty, price, qtyStep, priceStep, min) {
  const row = document.createElement('div');
  row.className = 'item';

  const nameInput = document.createElement('input');
  nameInput.type = 'text';
  nameInput.placeholder = 'Popis';

  const qtyInput = document.createElement('input');
  qtyInput.type = 'number';
  qtyInput.placeholder = 'Množ.';
  qtyInput.step = qtyStep;

  const priceInput = document.createElement('input');
  priceInput.type = 'number';
  priceInput.placeholder = 'Cena';
  priceInput.step = priceStep;

  if (min !== null) {
    qtyInput.min = min;
    priceInput.min = min;
  }
  // Values go in as field values, never as markup, so a document cannot inject anything.
  nameInput.value = name;
  qtyInput.value = qty;
  priceInput.value = price;

  row.append(nameInput, qtyInput, priceInput);
  return row;
}

function addItem() {
  document.getElementById('items').appendChild(makeItemRow('', '', '', '0.1', '0.01', '0'));
  updateTotals();
}

const kNotStored = '❌ Súbor sa nepodarilo uložiť!';

// The shell tells the page how each download ended: the event "hull://download" with the
// download's address and "finished" or "failed". A message of success waits for it, so a file
// that was never stored is never reported as saved. Without the shell's events (the page opened
// outside the program) a download counts as stored once it is handed over.
const downloadOutcomes = new Map();  // object URL -> resolve(stored)
let downloadEvents = Promise.resolve(false);

function listenForDownloads() {
  const events = window.__HULL__ && window.__HULL__.event;
  if (!events) return Promise.resolve(false);
  const heard = ({payload}) => {
    const resolve = payload && downloadOutcomes.get(payload.url);
    if (!resolve) return;
    downloadOutcomes.delete(payload.url);
    resolve(payload.outcome === 'finished');
  };
  return events.listen('hull://download', heard).then(() => true, () => false);
}

// Hands `blob` to the web view as a download named `name`; resolves to whether it was stored.
// The web view takes the blob when the link is clicked, so the URL can go right after.
async function downloadBlob(blob, name) {
  const told = await downloadEvents;
  const url = URL.createObjectURL(blob);
  const stored = told ? new Promise((resolve) => downloadOutcomes.set(url, resolve))
                      : Promise.resolve(true);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
  return stored;
}

async function saveJson() {
  const doc = {
    company: document.getElementById('company-name').value,
    invoiceNumber: document.getElementById('invoice-number').value,
    items: Array.from(document.getElementsByClassName('item'), (row) => ({
      name: row.children[0].value,
      qty: readNumberOr(row.children[1], 0),
      price: readNumberOr(row.children[2], 0),
    })),
  };
  const text = JSON.stringify(doc, null, 2);
  const stored = await downloadBlob(new Blob([text], {type: 'application/json'}),
                                    'faktura-' + doc.invoiceNumber + '.json');
  alert(stored ? 'JSON stiahnutý!' : kNotStored);
}

// A document larger than this is refused before it is read: no real invoice comes near it, and
// parsing and building rows for a file of hundreds of megabytes would hold the page for minutes.
const kMaxDocumentBytes = 20 * 1024 * 1024;
// JSON.parse builds every level of nesting before anything can look at it, and a file of nothing
// but brackets costs the engine far more memory than its size; a real invoice is three levels
// deep (document, items, item), a description given as a list a few more.
const kMaxNesting = 64;

// Whether `text` nests arrays and objects no deeper than kMaxNesting. Brackets inside strings do
// not count; the text is not otherwise checked, JSON.parse does that.
function nestingWithinLimit(text) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) ++i;  // a backslash: what follows it cannot end the string
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x5b || c === 0x7b) {
      if (++depth > kMaxNesting) return false;
    } else if (c === 0x5d || c === 0x7d) {
      --depth;
    }
  }
  return true;
}

function parseInvoiceText(text) {
  if (!nestingWithinLimit(text)) throw new RangeError('the document nests too deeply');
  return JSON.parse(text);
}

// Everything a document would put into the form, as the texts the fields will hold. It throws
// on anything the form cannot take, before a single field has been touched: a load either
// applies whole or changes nothing.
function readInvoiceDocument(doc) {
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) {
    throw new TypeError('an invoice document is a JSON object');
  }
  const items = doc.items || [];
  if (!Array.isArray(items)) throw new TypeError('items is not an array');
  // String() is the conversion a field's value setter applies; doing it here surfaces values
  // that cannot become text (an object whose toString is not a function) as a refusal.
  return {
    company: doc.company ? String(doc.company) : null,
    invoiceNumber: doc.invoiceNumber ? String(doc.invoiceNumber) : null,
    rows: items.map((item) => {
      if (item === null || item === undefined) throw new TypeError('an item is null');
      return {
        name: item.name ? String(item.name) : '',
        qty: item.qty ? String(item.qty) : '0',
        price: item.price ? String(item.price) : '0',
      };
    }),
  };
}

// The engine's style and layout of a row of three inputs costs far more than building it (about
// half a millisecond a row), so a long document's rows all go into the form at once but only the
// first ones are shown; the rest are set aside (hidden, which the engine neither styles nor lays
// out) and shown a slice at a time as the end of the shown rows scrolls near the view. The rows
// are in the form from the start: the totals, a save and an export see every row.
const kRowsPerSlice = 100;
// Work between two chances for the page to handle input and paint.
const kSliceMs = 40;

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// Shows set-aside rows while the end of the shown rows (the button below them) is within a
// screen of the view, so scrolling never reaches a gap.
function showRowsNearView() {
  let row = document.querySelector('#items > .item[hidden]');
  if (!row) {
    // Nothing left to show: scrolling costs nothing again.
    window.removeEventListener('scroll', showRowsNearView);
    window.removeEventListener('resize', showRowsNearView);
    return;
  }
  const below = document.getElementById('add-item');
  const start = performance.now();
  while (row && below.getBoundingClientRect().top < 2 * window.innerHeight &&
         performance.now() - start < kSliceMs) {
    for (let i = 0; i < kRowsPerSlice && row; ++i) {
      const next = row.nextElementSibling;
      row.hidden = false;
      row = next;
    }
  }
  // Whatever is still near the view after a full slice gets the next task.
  if (row && below.getBoundingClientRect().top < 2 * window.innerHeight) {
    setTimeout(showRowsNearView, 0);
  }
}

function showAllRows() {
  for (const row of document.querySelectorAll('#items > .item[hidden]')) {
    row.hidden = false;
  }
}

// Builds the rows off the document, yielding between slices so that a long document leaves the
// page responsive while it is built.
async function buildLoadedRows(rows) {
  const fragment = document.createDocumentFragment();
  let sliceStart = performance.now();
  for (let i = 0; i < rows.length; ++i) {
    const {name, qty, price} = rows[i];
    const row = makeItemRow(name, qty, price, '0.1', '0.01', null);
    if (i >= kRowsPerSlice) row.hidden = true;
    fragment.appendChild(row);
    if ((i & 255) === 255 && performance.now() - sliceStart > kSliceMs) {
      await nextTask();
      sliceStart = performance.now();
    }
  }
  return fragment;
}

async function applyInvoiceDocument(invoice) {
  const rows = await buildLoadedRows(invoice.rows);
  if (invoice.company !== null) document.getElementById('company-name').value = invoice.company;
  if (invoice.invoiceNumber !== null) {
    document.getElementById('invoice-number').value = invoice.invoiceNumber;
  }
  // One insertion for the whole document.
  document.getElementById('items').replaceChildren(rows);
  updateTotals();
  // Set-aside rows follow the view as it scrolls or grows towards the end of the shown rows.
  window.addEventListener('scroll', showRowsNearView, {passive: true});
  window.addEventListener('resize', showRowsNearView);
  showRowsNearView();
}

const kLoadFailed = '❌ Chybný JSON súbor!';

async function loadText(text) {
  let invoice;
  try {
    invoice = readInvoiceDocument(parseInvoiceText(text));
  } catch {
    alert(kLoadFailed);
    return;
  }
  await applyInvoiceDocument(invoice);
  alert('✅ JSON načítaný!');
}

function loadJson() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json';
  input.onchange = () => {
    const file = input.files[0];
    if (!file) return;
    if (file.size > kMaxDocumentBytes) {
      alert(kLoadFailed);
      return;
    }
    const reader = new FileReader();
    reader.onload = () => loadText(reader.result);
    reader.readAsText(file);
  };
  input.click();
}

const kTooLargeForImage = '❌ Faktúra je príliš veľká na export obrázka!';

// The encoder yields null, or throws, when the canvas is larger than the engine can encode.
function encodePng(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no image'))));
  });
}

// Whether the engine can hold an image of the whole form. Only asked with rows set aside: laying
// them all out for an image it cannot hold would keep the page busy for nothing. The rows are
// alike, so the set-aside ones will take what the shown ones take.
function imageFits() {
  const setAside = document.querySelectorAll('#items > .item[hidden]').length;
  const shown = document.querySelectorAll('#items > .item:not([hidden])');
  if (setAside === 0 || shown.length < 2) return true;
  const pitch = shown[1].getBoundingClientRect().top - shown[0].getBoundingClientRect().top;
  const form = document.getElementById('invoice-form').getBoundingClientRect();
  const canvas = document.createElement('canvas');
  canvas.width = 2 * Math.ceil(form.width);
  canvas.height = 2 * Math.ceil(form.height + setAside * pitch);
  // A canvas larger than the engine takes draws nothing.
  const context = canvas.getContext('2d');
  let fits = false;
  if (context) {
    context.fillRect(0, 0, 1, 1);
    fits = context.getImageData(0, 0, 1, 1).data[3] !== 0;
  }
  canvas.width = 0;  // its memory goes now, not when the collector comes
  return fits;
}

function exportImage() {
  if (!imageFits()) {
    alert(kTooLargeForImage);
    return;
  }
  // The drawing is made from the laid-out form, so every row must be laid out first.
  showAllRows();
  const form = document.getElementById('invoice-form');
  new Promise((resolve) => {
    resolve(html2canvas(form, {scale: 2, useCORS: true, backgroundColor: '#ffffff'}));
  })
      .then(encodePng)
      .then(
          (blob) => {
            const number = document.getElementById('invoice-number').value;
            downloadBlob(blob, 'faktura-' + number + '.png').then((stored) => {
              alert(stored ? 'Faktúra stiahnutá ako PNG!' : kNotStored);
            });
          },
          // Drawing or encoding failed: the image cannot be made at this size.
          () => alert(kTooLargeForImage));
}

document.addEventListener('DOMContentLoaded', () => {
  downloadEvents = listenForDownloads();
  document.getElementById('add-item').onclick = addItem;
  document.getElementById('save-json').onclick = saveJson;
  document.getElementById('load-json').onclick = loadJson;
  document.getElementById('generate-pdf').onclick = exportImage;
  document.addEventListener('input', updateTotals);
  updateTotals();
});
