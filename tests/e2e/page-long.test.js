// A long invoice stays usable: with 1,000 item rows, one edit (recomputing every row, rebuilding
// the totals table and laying the page out again) stays under ten times the 100 ms it may take.
// Only a pathological slowdown fails here; `make bench` measures the cost against the bare engine.
const kRows = 1000;
const kBoundMs = 1000;
const {field, table} = longInvoice(kRows);
const times = [];
for (let run = 0; run < 5; ++run) {
  const before = table();
  const start = performance.now();
  field.value = String(run);
  field.dispatchEvent(new Event('input', {bubbles: true}));
  void document.body.offsetHeight;
  times.push(performance.now() - start);
  if (table() === before) fail('the edit did not rebuild the totals table');
}
times.sort((a, b) => a - b);
const medianMs = times[2];
expect('rows', document.getElementsByClassName('item').length, kRows);
if (medianMs > kBoundMs) failures.push(`one edit takes ${medianMs.toFixed(1)} ms`);
if (failures.length) throw new Error(failures.join('\n'));
return {rows: kRows, medianMs: Number(medianMs.toFixed(1))};
