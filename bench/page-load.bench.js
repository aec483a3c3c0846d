// Loading long invoices through the real Load button, in the real engine. For each size: time
// from the click to the load's message (every row in the form, the totals right), the longest
// stretch in which the page could not answer a timer (how responsive it stayed), the time to
// show the next slice of rows when the end of the shown ones is scrolled into view, and, up to
// 10,000 rows, the time to lay out every row at once (what an export has to do first; beyond that
// the image is too large to make and the export says so without it). Run by bench/page.sh.
const sizes = window.benchSizes || [10000, 100000];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
const shownRows = () => byId('items').children.length -
                        document.querySelectorAll('#items > .item[hidden]').length;
const results = [];
for (const rows of sizes) {
  const items = [];
  for (let i = 0; i < rows; ++i) {
    items.push({name: 'Položka č. ' + (i + 1), qty: (i % 7) + 1, price: (i % 13) + 0.25});
  }
  const text = JSON.stringify({company: 'Firma s.r.o.', invoiceNumber: 'B-' + rows, items}, null, 2);
  const path = await driver.writeFile(`load-${rows}.json`, text);
  byId('items').replaceChildren();
  window.scrollTo(0, 0);
  await frame();

  // A timer that should fire every 10 ms: the longest gap between two firings is the longest
  // time the page was busy.
  let longest = 0;
  let last = performance.now();
  let ticking = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (ticking) setTimeout(tick, 10);
  };
  setTimeout(tick, 10);

  const seen = driver.dialogs().length;
  driver.chooseFile(path);
  const start = performance.now();
  await driver.click('#load-json');
  while (driver.dialogs().length === seen) await sleep(2);
  const loaded = performance.now();
  await frame();
  const painted = performance.now();
  ticking = false;
  if (byId('items').children.length !== rows) fail(`${byId('items').children.length} rows`);
  if (driver.dialogs().at(-1) !== '✅ JSON načítaný!') fail(driver.dialogs().at(-1));

  const before = shownRows();
  const scrollStart = performance.now();
  byId('add-item').scrollIntoView();
  while (shownRows() === before) await sleep(1);
  const scrolled = performance.now();

  let layoutAllMs = null;
  if (rows <= 10000) {
    const layoutStart = performance.now();
    showAllRows();
    void document.body.offsetHeight;
    layoutAllMs = Math.round(performance.now() - layoutStart);
  }

  results.push({rows, bytes: text.length, loadedMs: Math.round(loaded - start),
                paintedMs: Math.round(painted - start), longestBusyMs: Math.round(longest),
                nextSliceMs: Math.round(scrolled - scrollStart), layoutAllMs});
  byId('items').replaceChildren();
  await frame();
}
return results;
