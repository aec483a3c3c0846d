// Image export of invoices of 1, 100 and 1,000 rows through the real button, in the real engine:
// time from the click to the message that follows the download, and the image's size. Run by
// bench/page.sh.
const sizes = window.benchSizes || [1, 100, 1000];
const results = [];
for (const rows of sizes) {
  const items = Array.from({length: rows}, (_, i) => ({name: 'Položka ' + (i + 1), qty: 1, price: 2}));
  const path = await driver.writeFile(`export-${rows}.json`, JSON.stringify({items}));
  let seen = driver.dialogs().length;
  driver.chooseFile(path);
  await driver.click('#load-json');
  while (driver.dialogs().length === seen) await sleep(5);
  window.scrollTo(0, 0);
  seen = driver.dialogs().length;
  const start = performance.now();
  byId('generate-pdf').click();
  const file = await driver.download();
  while (driver.dialogs().length === seen) await sleep(5);
  const done = performance.now();
  if (driver.dialogs().at(-1) !== 'Faktúra stiahnutá ako PNG!') fail(driver.dialogs().at(-1));
  const image = await createImageBitmap(new Blob([await driver.readFile(file.path)]));
  results.push({rows, exportMs: Math.round(done - start), width: image.width, height: image.height});
}
return results;
