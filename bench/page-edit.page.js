// Cost of one edit on a long invoice: with 1,000 item rows, one 'input' event recomputes over
// every row and rebuilds the totals table. The same page runs in the bare engine for the floor.
const kRows = 1000;
const kRuns = 50;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const {field, table} = longInvoice(kRows);

// The engine's clock ticks in whole milliseconds, so each sample times a burst of events and
// divides. Two kinds: the event alone (recompute and rebuild), and the event followed by the
// style and layout work that the next frame has to do for it.
const kBurst = 10;
function sample(forceLayout) {
  const before = table();
  const start = performance.now();
  for (let i = 0; i < kBurst; ++i) {
    field.value = String(i % 5);
    field.dispatchEvent(new Event('input', {bubbles: true}));
    if (forceLayout) void document.body.offsetHeight;
  }
  const elapsed = (performance.now() - start) / kBurst;
  if (table() === before) throw new Error('the event did not rebuild the table');
  return elapsed;
}
const eventOnly = [];
const withLayout = [];
for (let run = 0; run < kRuns; ++run) {
  eventOnly.push(sample(false));
  withLayout.push(sample(true));
  await new Promise((resolve) => setTimeout(resolve, 0));
}

const hundredths = (ms) => Math.round(ms * 100) / 100;
const result = {
  rows: document.getElementsByClassName('item').length,
  medianEventMs: hundredths(median(eventOnly)),
  medianEventAndLayoutMs: hundredths(median(withLayout)),
  maxEventAndLayoutMs: hundredths(Math.max(...withLayout)),
};
if (result.rows !== kRows) throw new Error(`${result.rows} rows`);
delete result.rows;
return result;
