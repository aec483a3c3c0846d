// Hostile invoice numbers saved with the real Save button into a download folder prepared by
// page-save-names.setup.sh (existing files, a folder, links, dangling links, every numbered name
// of one invoice). Each save lands as a new file under a name the file system takes, or the page
// says it could not be stored and claims no success; the setup script then checks that no
// prepared entry changed.
const kSaved = 'JSON stiahnutý!';
const kNotStored = '❌ Súbor sa nepodarilo uložiť!';
const kNameLimit = 255;
const z = (count) => 'ž'.repeat(count);
const smile = (count) => '😀'.repeat(count);
const bytes = (text) => new TextEncoder().encode(text).length;

const cases = [
  // [what, invoice number, the file it lands in, or null when it cannot be stored]
  ['an existing file', '2026-001', 'faktura-2026-001 (1).json'],
  ['a link to a file', 'link', 'faktura-link (1).json'],
  ['a dangling link', 'dangling', 'faktura-dangling (1).json'],
  ['a folder', 'dir', 'faktura-dir (1).json'],
  ['a link to a folder', 'dirlink', 'faktura-dirlink (1).json'],
  ['a climbing name onto a link', '../../escape', 'escape (1).json'],
  // 8 + 260 + 5 bytes: cut to 121 letters, where a dangling link stands; numbered, 119.
  ['two-byte letters past the limit onto a dangling link', z(130), `faktura-${z(119)} (1).json`],
  // 8 + 4 * 70 + 5 bytes: 60 four-byte letters leave 248 of the 250 bytes for the stem.
  ['four-byte letters past the limit', smile(70), `faktura-${smile(60)}.json`],
  ['the same again', smile(70), `faktura-${smile(59)} (1).json`],
  ['every name taken', 'full', null],
  // Saving works again after a failure, and the failed save downloaded nothing: this is the
  // next download.
  ['an ordinary name after a failure', 'ok', 'faktura-ok.json'],
];

for (const [what, number, expected] of cases) {
  byId('invoice-number').value = number;
  const seen = driver.dialogs().length;
  await driver.click('#save-json');
  await until(() => driver.dialogs().length !== seen);
  const dialogs = driver.dialogs().slice(seen);
  if (expected === null) {
    expect(`${what}: message`, dialogs, [kNotStored]);
    continue;
  }
  expect(`${what}: message`, dialogs, [kSaved]);
  const file = await driver.download();
  expect(`${what}: name`, file.name, expected);
  if (bytes(file.name) > kNameLimit) failures.push(`${what}: ${bytes(file.name)} bytes`);
  const saved = JSON.parse(new TextDecoder().decode(await driver.readFile(file.path)));
  expect(`${what}: the document`, saved.invoiceNumber, number);
}

if (failures.length) throw new Error(failures.join('\n'));
return {cases: cases.length};
