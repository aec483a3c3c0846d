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

// The web view takes the blob when the link is clicked, so the URL can go right after.
function downloadBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}

function saveJson() {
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
  downloadBlob(new Blob([text], {type: 'application/json'}),
               'faktura-' + doc.invoiceNumber + '.json');
  alert('JSON stiahnutý!');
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

function applyInvoiceDocument(invoice) {
  // A fragment, not a spread argument list: a document may hold more rows than a call can
  // take arguments.
  const rows = document.createDocumentFragment();
  for (const row of invoice.rows) {
    rows.appendChild(makeItemRow(row.name, row.qty, row.price, '0.1', '0.01', null));
  }
  if (invoice.company !== null) document.getElementById('company-name').value = invoice.company;
  if (invoice.invoiceNumber !== null) {
    document.getElementById('invoice-number').value = invoice.invoiceNumber;
  }
  document.getElementById('items').replaceChildren(rows);
  updateTotals();
}

function loadText(text) {
  let invoice;
  try {
    invoice = readInvoiceDocument(JSON.parse(text));
  } catch {
    alert('❌ Chybný JSON súbor!');
    return;
  }
  applyInvoiceDocument(invoice);
  alert('✅ JSON načítaný!');
}

function loadJson() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json';
  input.onchange = () => {
    const file = input.files[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => loadText(reader.result);
    reader.readAsText(file);
  };
  input.click();
}

function exportImage() {
  const form = document.getElementById('invoice-form');
  html2canvas(form, {scale: 2, useCORS: true, backgroundColor: '#ffffff'})
      .then((canvas) => {
        canvas.toBlob((blob) => {
          if (!blob) return;
          const number = document.getElementById('invoice-number').value;
          downloadBlob(blob, 'faktura-' + number + '.png');
          alert('Faktúra stiahnutá ako PNG!');
        });
      })
      .catch(() => {});
}

document.addEventListener('DOMContentLoaded', () => {
  document.getElementById('add-item').onclick = addItem;
  document.getElementById('save-json').onclick = saveJson;
  document.getElementById('load-json').onclick = loadJson;
  document.getElementById('generate-pdf').onclick = exportImage;
  document.addEventListener('input', updateTotals);
  updateTotals();
});
