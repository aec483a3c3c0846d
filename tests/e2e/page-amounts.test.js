// Live totals as the user types: every case sets the VAT rate and up to three item rows the
// way an edit does (value, then a bubbling 'input' event) and reads the totals table.

function type(input, value) {
  input.value = value;
  // The case is only meaningful if the number field kept what we typed.
  if (input.value !== value) throw new Error(`the field refused ${JSON.stringify(value)}`);
  input.dispatchEvent(new Event('input', {bubbles: true}));
}

function totals() {
  const tables = document.getElementsByClassName('total');
  if (tables.length !== 1) throw new Error(`${tables.length} totals tables`);
  if (byId('add-item').nextSibling !== tables[0]) throw new Error('table not after add-item');
  return Array.from(tables[0].rows, (r) => Array.from(r.cells, (c) => c.textContent));
}

// Two added rows next to the row the page starts with; unused rows stay empty and count 0.
byId('add-item').click();
byId('add-item').click();
const rows = byId('items').getElementsByClassName('item');

const cases = [
  // [what, rate, rows as [qty, price], subtotal, rate label, VAT, total]
  ['defaults', '23', [['10', '50']], '500.00 €', 'DPH 23%:', '115.00 €', '615.00 €'],
  ['rate 19', '19', [['10', '50']], '500.00 €', 'DPH 19%:', '95.00 €', '595.00 €'],
  ['empty rate means 23', '', [['10', '50']], '500.00 €', 'DPH 23%:', '115.00 €', '615.00 €'],
  ['rate 0 is 0 %', '0', [['10', '50']], '500.00 €', 'DPH 0%:', '0.00 €', '500.00 €'],
  ['rate -0 is 0 % without a sign', '-0', [['10', '50']], '500.00 €', 'DPH 0%:', '0.00 €',
   '500.00 €'],
  ['fractional rate', '19.5', [['10', '50']], '500.00 €', 'DPH 19.5%:', '97.50 €', '597.50 €'],
  ['negative rate', '-5', [['10', '50']], '500.00 €', 'DPH -5%:', '-25.00 €', '475.00 €'],
  ['rate with a leading zero', '023', [['10', '50']], '500.00 €', 'DPH 23%:', '115.00 €',
   '615.00 €'],
  ['rate with trailing zeros', '23.000', [['10', '50']], '500.00 €', 'DPH 23%:', '115.00 €',
   '615.00 €'],
  ['tiny rate in exponent form', '1e-7', [['10', '50']], '500.00 €', 'DPH 1e-7%:', '0.00 €',
   '500.00 €'],
  ['huge rate in exponent form', '1e21', [['10', '50']], '500.00 €', 'DPH 1e+21%:', '5e+21 €',
   '5e+21 €'],
  ['half-way rounds away from zero', '0', [['1', '1.125']], '1.13 €', 'DPH 0%:', '0.00 €',
   '1.13 €'],
  ['negative half-way rounds away from zero', '0', [['1', '-1.125']], '-1.13 €', 'DPH 0%:',
   '0.00 €', '-1.13 €'],
  ['1.005 is just below half-way', '0', [['1', '1.005']], '1.00 €', 'DPH 0%:', '0.00 €',
   '1.00 €'],
  ['2.675 is just below half-way', '0', [['1', '2.675']], '2.67 €', 'DPH 0%:', '0.00 €',
   '2.67 €'],
  ['0.1 x 0.2 lies just above 0.02', '0', [['0.1', '0.2']], '0.02 €', 'DPH 0%:', '0.00 €',
   '0.02 €'],
  ['VAT rounds on its own', '23', [['1', '1.125']], '1.13 €', 'DPH 23%:', '0.26 €', '1.38 €'],
  ['negative quantity in an added row', '23', [['10', '50'], ['-2', '50']], '400.00 €',
   'DPH 23%:', '92.00 €', '492.00 €'],
  // 551.5 x 0.23 lands just below 126.845.
  ['rows add up', '23', [['10', '50'], ['2', '25'], ['0.5', '3']], '551.50 €', 'DPH 23%:',
   '126.84 €', '678.35 €'],
  ['empty quantity counts 0', '23', [['', '50'], ['3', '']], '0.00 €', 'DPH 23%:', '0.00 €',
   '0.00 €'],
  ['a tiny negative amount keeps its sign', '0', [['-0.1', '0.01']], '-0.00 €', 'DPH 0%:',
   '0.00 €', '-0.00 €'],
  ['negative zero VAT shows no sign', '-5', [['', '']], '0.00 €', 'DPH -5%:', '0.00 €',
   '0.00 €'],
  ['just below 1e21 in full digits', '0', [['999999999999999900000', '1']],
   '999999999999999868928.00 €', 'DPH 0%:', '0.00 €', '999999999999999868928.00 €'],
  ['1e21 in exponent form', '0', [['1e21', '1']], '1e+21 €', 'DPH 0%:', '0.00 €', '1e+21 €'],
  ['overflow is Infinity', '23', [['1e200', '1e200']], 'Infinity €', 'DPH 23%:', 'Infinity €',
   'Infinity €'],
  ['negative overflow', '23', [['-1e200', '1e200']], '-Infinity €', 'DPH 23%:',
   '-Infinity €', '-Infinity €'],
  ['opposite infinities give NaN', '23', [['1e200', '1e200'], ['-1e200', '1e200']], 'NaN €',
   'DPH 23%:', 'NaN €', 'NaN €'],
  ['exponent forms in the fields', '10', [['2e1', '5E-1']], '10.00 €', 'DPH 10%:', '1.00 €',
   '11.00 €'],
];

for (const [what, rate, values, subtotal, label, vat, total] of cases) {
  for (let i = 0; i < rows.length; ++i) {
    const [qty, price] = values[i] || ['', ''];
    type(rows[i].children[1], qty);
    type(rows[i].children[2], price);
  }
  type(byId('vat-rate'), rate);
  const got = JSON.stringify(totals());
  const want = JSON.stringify([['Celkom bez DPH:', subtotal], [label, vat], ['SPOLU:', total]]);
  if (got !== want) failures.push(`${what}: expected ${want}, got ${got}`);
}
if (failures.length) throw new Error(failures.join('\n'));
return {cases: cases.length};
