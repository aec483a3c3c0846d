// The invoice page as served and as laid out once its script has run: head, element tree,
// defaults, style order and the place of the totals table.
const css = (el) => getComputedStyle(el);

// --- the document as served, before any script touched it ---
const served = new DOMParser().parseFromString(
    await (await fetch('/index.html')).text(), 'text/html');
expect('served: totals tables', served.getElementsByClassName('total').length, 0);
expect('served: item rows', served.querySelectorAll('#items > .item').length, 1);
expect('served: scripts',
       Array.from(served.scripts, (s) => [s.getAttribute('src'), s.defer, s.async,
                                         s.parentElement.tagName]),
       [['/html2canvas.min.js', false, false, 'HEAD'], ['/index.js', true, false, 'HEAD']]);
expect('served: style sheets', served.querySelectorAll('style').length, 1);
expect('served: linked resources', served.querySelectorAll('link, img, iframe').length, 0);

// --- head ---
expect('lang', document.documentElement.lang, 'sk');
expect('charset', document.characterSet, 'UTF-8');
expect('title', document.title, 'Faktúra PDF');
expect('html2canvas loaded', typeof html2canvas, 'function');
expect('no form element', document.forms.length, 0);
expect('rule order', Array.from(document.styleSheets[0].cssRules, (r) => r.selectorText), [
  'body', '.header', '.company', '.invoice-title', '.meta', '.table', '.table td', '.total',
  '.total td', '.grand', 'input', '.item', 'button',
  // Rows of a long document set aside until they scroll near; '.item' alone would show them.
  '.item[hidden]',
]);

// --- element tree ---
const form = byId('invoice-form');
expect('body holds only the wrapper', Array.from(document.body.children, (e) => e.id),
       ['invoice-form']);
expect('wrapper children', Array.from(form.children, (e) => e.tagName + '.' + e.className), [
  'DIV.header', 'DIV.', 'H3.', 'DIV.', 'BUTTON.', 'TABLE.table total', 'BR.', 'BR.', 'BUTTON.',
  'BUTTON.', 'BR.', 'BR.', 'BUTTON.',
]);
const [left, right] = form.querySelector('.header').children;
expect('header columns', form.querySelector('.header').children.length, 2);
expect('left column', Array.from(left.children, (d) => [d.className, d.firstElementChild.id]),
       [['company', 'company-name'], ['', 'company-address'], ['', 'company-city']]);
expect('right column', Array.from(right.children, (d) => d.className), ['invoice-title', 'meta']);
expect('title text', right.querySelector('.invoice-title').textContent, 'FAKTÚRA');

// Label text directly before each meta field, a line break directly after all but the last.
const meta = right.querySelector('.meta');
expect('meta fields', Array.from(meta.querySelectorAll('input'), (i) => [
  i.previousSibling.textContent.trimStart(), i.nextSibling && i.nextSibling.nodeName,
]), [
  ['Faktúra č.: ', 'BR'], ['Dátum vystavenia: ', 'BR'], ['Do kedy splatná: ', 'BR'],
  ['DPH (%): ', '#text'],
]);

const customer = form.children[1];
expect('customer block',
       Array.from(customer.children, (e) => e.tagName + (e.id ? '#' + e.id : '')),
       ['STRONG', 'BR', 'INPUT#customer-name', 'BR', 'INPUT#customer-address', 'BR',
        'INPUT#customer-city']);
expect('customer heading', customer.firstElementChild.textContent, 'Účtovaná komu:');
expect('items heading', form.querySelector('h3').textContent, 'Položky');

const fields = [
  ['company-name', 'text', 'Firma s.r.o.'], ['company-address', 'text', 'Hlavná 123'],
  ['company-city', 'text', 'Bratislava'], ['invoice-number', 'text', '2026-001'],
  ['invoice-date', 'date', '2026-03-15'], ['invoice-due', 'date', '2026-03-22'],
  ['vat-rate', 'number', '23'], ['customer-name', 'text', 'Zákazník s.r.o.'],
  ['customer-address', 'text', 'Vedľajšia 45'], ['customer-city', 'text', 'Košice'],
];
for (const [id, type, value] of fields) {
  const input = byId(id);
  expect(`#${id}`, [input.type, input.value, input.getAttribute('value')], [type, value, value]);
}
expect('vat-rate bounds', ['step', 'min', 'max'].map((a) => byId('vat-rate').hasAttribute(a)),
       [false, false, false]);

const rows = byId('items').children;
expect('initial rows', Array.from(rows, (r) => r.className), ['item']);
expect('initial row inputs', Array.from(rows[0].children, (i) => [
  i.tagName, i.type, i.id, i.placeholder, i.value, i.hasAttribute('step'), i.hasAttribute('min'),
]), [
  ['INPUT', 'text', '', 'Popis', 'Programovanie', false, false],
  ['INPUT', 'number', '', 'Množ.', '10', false, false],
  ['INPUT', 'number', '', 'Cena', '50', false, false],
]);

const buttons = ['add-item', 'save-json', 'load-json', 'generate-pdf'];
expect('buttons', Array.from(form.querySelectorAll('button'), (b) => [b.id, b.textContent]), [
  ['add-item', 'Pridať položku'], ['save-json', 'Uložiť do JSON'],
  ['load-json', 'Načítať z JSON'], ['generate-pdf', 'Generovať PDF'],
]);
expect('click handlers are properties', buttons.map((id) => typeof byId(id).onclick),
       ['function', 'function', 'function', 'function']);
expect('save and load side by side',
       [byId('save-json').nextElementSibling.id, byId('load-json').nextSibling.nodeName],
       ['load-json', 'BR']);

// --- the totals table ---
const tables = document.getElementsByClassName('total');
expect('totals tables', tables.length, 1);
const table = tables[0];
expect('table is the next sibling of add-item',
       [byId('add-item').nextSibling === table, table.nextSibling.nodeName], [true, 'BR']);
expect('table classes', table.className, 'table total');
expect('table rows', Array.from(table.rows, (r) => [
  r.className, Array.from(r.cells, (c) => c.textContent),
  Array.from(r.cells, (c) => c.children.length === 1 && c.firstElementChild.tagName === 'STRONG'),
]), [
  ['', ['Celkom bez DPH:', '500.00 €'], [false, false]],
  ['', ['DPH 23%:', '115.00 €'], [false, false]],
  ['grand', ['SPOLU:', '615.00 €'], [true, true]],
]);
expect('no header row', table.querySelectorAll('th, thead').length, 0);

const tableBox = table.getBoundingClientRect();
const formBox = form.getBoundingClientRect();
expect('table width', tableBox.width, 350);
expect('table at the right edge', tableBox.right, formBox.right);
expect('table style', [css(table).cssFloat, css(table).marginTop, css(table).borderCollapse],
       ['right', '40px', 'collapse']);
const cell = table.rows[0].cells[0];
expect('table cell', [css(cell).paddingTop, css(cell).paddingLeft, css(cell).borderBottomWidth,
                      css(cell).borderBottomStyle, css(cell).borderBottomColor],
       ['4px', '4px', '1px', 'solid', 'rgb(238, 238, 238)']);
const grand = table.rows[2];
expect('grand row', [css(grand).fontSize, css(grand).fontWeight], ['20px', '700']);

// --- what the rules give on screen ---
expect('body', [css(document.body).marginTop, css(document.body).fontSize,
                css(document.body).color, css(document.body).fontFamily],
       ['50px', '18px', 'rgb(51, 51, 51)', '"DejaVu Sans", sans-serif']);
expect('header', [css(form.querySelector('.header')).display,
                  css(form.querySelector('.header')).justifyContent,
                  css(form.querySelector('.header')).marginBottom],
       ['flex', 'space-between', '50px']);
expect('title', [css(right.firstElementChild).fontSize, css(right.firstElementChild).fontWeight],
       ['36px', '700']);
const companyInput = byId('company-name');
expect('inputs take no inherited font', [css(companyInput).fontSize, css(companyInput).fontWeight,
                                         css(left.firstElementChild).fontSize],
       ['16px', '400', '24px']);
for (const input of document.querySelectorAll('input')) {
  if (css(input).borderTopStyle !== 'none' || css(input).paddingLeft !== '5px' ||
      css(input).marginTop !== '8px') {
    failures.push(`input ${input.id || input.placeholder} style`);
  }
  // Width 100 % of the container's content box; the padding comes on top (content-box sizing).
  if (input.closest('.item') === null && css(input).width !== css(input.parentElement).width) {
    failures.push(`input ${input.id} is not as wide as its container`);
  }
}
// The seller's block and the meta block stack their fields one under the other.
const metaTops = Array.from(meta.querySelectorAll('input'), (i) => i.getBoundingClientRect().top);
expect('meta fields stacked', metaTops.every((t, i) => i === 0 || t > metaTops[i - 1]), true);
expect('columns at both edges', [left.getBoundingClientRect().left === formBox.left,
                                 right.getBoundingClientRect().right === formBox.right],
       [true, true]);

// An item row: three inputs on one line, 10 px apart, sharing the row's width.
const rowBoxes = Array.from(rows[0].children, (i) => i.getBoundingClientRect());
expect('item row on one line', rowBoxes.map((b) => b.top), rowBoxes.map(() => rowBoxes[0].top));
expect('item row gaps', [Math.round(rowBoxes[1].left - rowBoxes[0].right),
                         Math.round(rowBoxes[2].left - rowBoxes[1].right)], [10, 10]);
expect('item row width', Math.round(rowBoxes[2].right - rowBoxes[0].left),
       Math.round(rows[0].getBoundingClientRect().width));

const button = byId('add-item');
expect('button', [css(button).fontSize, css(button).marginTop, css(button).paddingTop,
                  css(button).paddingLeft, css(button).cursor],
       ['16px', '15px', '10px', '16px', 'pointer']);

if (failures.length) throw new Error(failures.join('\n'));
return {formWidth: formBox.width, formHeight: formBox.height};
