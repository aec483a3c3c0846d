// The image export: file name, size at twice the CSS size, white background, and that the
// whole form (fields, totals table, all four buttons) is drawn, decoded in the page itself.
const kMessage = 'Faktúra stiahnutá ako PNG!';

async function waitForDialogs(count) {
  await until(() => driver.dialogs().length >= count);
  return driver.dialogs();
}

// --- an image that cannot be made says so and downloads nothing ---
// Drawing that fails, an encoder that gives nothing or throws, and a real form too tall for the
// engine to encode. Each must show the message; none may produce a file, which the save after
// them proves: its document has to be the next download.
const kTooLarge = '❌ Faktúra je príliš veľká na export obrázka!';
const realHtml2canvas = window.html2canvas;
const emptyCanvas = () => Object.assign(document.createElement('canvas'), {width: 0, height: 0});
const failing = [
  ['drawing rejected', () => Promise.reject(new Error('drawing failed'))],
  ['drawing throws', () => { throw new Error('drawing failed'); }],
  ['encoder gives nothing', () => Promise.resolve(emptyCanvas())],
  ['encoder throws', () => Promise.resolve(Object.assign(emptyCanvas(), {
     toBlob: () => { throw new DOMException('too large', 'EncodingError'); }}))],
];
for (const [what, fake] of failing) {
  window.html2canvas = fake;
  const seen = driver.dialogs().length;
  byId('generate-pdf').click();
  expect(what, (await waitForDialogs(seen + 1)).slice(seen), [kTooLarge]);
}
window.html2canvas = realHtml2canvas;
// One very tall row makes the real drawing larger than the engine can encode.
const tall = byId('items').firstElementChild.children[0];
tall.style.height = '150000px';
let seen = driver.dialogs().length;
byId('generate-pdf').click();
expect('too tall a form', (await waitForDialogs(seen + 1)).slice(seen), [kTooLarge]);
tall.style.height = '';
seen = driver.dialogs().length;
byId('save-json').click();
expect('no image was downloaded', (await driver.download()).name, 'faktura-2026-001.json');
await waitForDialogs(seen + 1);
const failedMessages = driver.dialogs().length;

// --- the default form, with the window scrolled: the image is still the whole form ---
window.scrollTo(0, 300);
const form = byId('invoice-form');
const box = form.getBoundingClientRect();
byId('generate-pdf').click();
const file = await driver.download();
expect('name', file.name, 'faktura-2026-001.png');
expect('message', (await waitForDialogs(failedMessages + 1)).slice(failedMessages), [kMessage]);
expect('label stays', byId('generate-pdf').textContent, 'Generovať PDF');

const bytes = new Uint8Array(await driver.readFile(file.path));
expect('PNG signature', Array.from(bytes.slice(0, 8)), [137, 80, 78, 71, 13, 10, 26, 10]);
const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
// html2canvas rounds the element's CSS size up to whole pixels before scaling.
expect('width is twice the CSS width', image.width, 2 * Math.ceil(box.width));
expect('height is twice the CSS height', image.height, 2 * Math.ceil(box.height));

const canvas = document.createElement('canvas');
canvas.width = image.width;
canvas.height = image.height;
const context = canvas.getContext('2d');
context.drawImage(image, 0, 0);
const pixels = context.getImageData(0, 0, image.width, image.height).data;
const at = (x, y) => {
  const i = (y * image.width + x) * 4;
  return Array.from(pixels.slice(i, i + 4));
};
expect('white corners', [at(0, 0), at(image.width - 1, 0), at(0, image.height - 1),
                         at(image.width - 1, image.height - 1)],
       Array(4).fill([255, 255, 255, 255]));

// Offsets inside the form do not depend on the scroll position.
const origin = form.getBoundingClientRect();
// Not blank: text (dark pixels) inside the image area of an element, found at twice its
// offset in the form.
function darkPixels(element) {
  const r = element.getBoundingClientRect();
  const left = Math.floor((r.left - origin.left) * 2);
  const top = Math.floor((r.top - origin.top) * 2);
  const right = Math.min(image.width, Math.ceil((r.right - origin.left) * 2));
  const bottom = Math.min(image.height, Math.ceil((r.bottom - origin.top) * 2));
  let dark = 0;
  for (let y = top; y < bottom; ++y) {
    for (let x = left; x < right; ++x) {
      const i = (y * image.width + x) * 4;
      if (pixels[i] < 128 && pixels[i + 1] < 128 && pixels[i + 2] < 128) ++dark;
    }
  }
  return dark;
}
const drawn = ['company-name', 'invoice-number', 'vat-rate', 'customer-city', 'add-item',
               'save-json', 'load-json', 'generate-pdf'].map((id) => byId(id));
drawn.push(document.querySelector('.invoice-title'), document.querySelector('.total'),
           document.querySelector('#items .item'));
for (const element of drawn) {
  if (darkPixels(element) < 20) {
    failures.push(`nothing drawn for ${element.id || element.className}`);
  }
}

// --- an empty invoice number ---
byId('invoice-number').value = '';
byId('generate-pdf').click();
const second = await driver.download();
expect('empty number gives', second.name, 'faktura-.png');
expect('second message', (await waitForDialogs(failedMessages + 2)).slice(failedMessages),
       [kMessage, kMessage]);

if (failures.length) throw new Error(failures.join('\n'));
return {width: image.width, height: image.height, css: [box.width, box.height]};
