// The image export: file name, size at twice the CSS size, white background, and that the
// whole form (fields, totals table, all four buttons) is drawn, decoded in the page itself.
const kMessage = 'Faktúra stiahnutá ako PNG!';

async function waitForDialogs(count) {
  for (let i = 0; i < 600 && driver.dialogs().length < count; ++i) await sleep(50);
  return driver.dialogs();
}

// --- failures show nothing and download nothing ---
// A drawing that fails, then an image too empty to encode: neither may produce a file or a
// message. The real export after them is the sentinel: by the time its file and its message are
// in, the two failures (which draw nothing) have long ended, so its file must be the next
// download and its message the only one.
const realHtml2canvas = window.html2canvas;
window.html2canvas = () => Promise.reject(new Error('drawing failed'));
byId('generate-pdf').click();
const emptyCanvas = document.createElement('canvas');
emptyCanvas.width = 0;
emptyCanvas.height = 0;
window.html2canvas = () => Promise.resolve(emptyCanvas);
byId('generate-pdf').click();
window.html2canvas = realHtml2canvas;  // the page called it inside the click

// --- the default form, with the window scrolled: the image is still the whole form ---
window.scrollTo(0, 300);
const form = byId('invoice-form');
const box = form.getBoundingClientRect();
byId('generate-pdf').click();
const file = await driver.download();
expect('name', file.name, 'faktura-2026-001.png');
expect('message, and none of the failed exports', await waitForDialogs(1), [kMessage]);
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
expect('second message', await waitForDialogs(2), [kMessage, kMessage]);

if (failures.length) throw new Error(failures.join('\n'));
return {width: image.width, height: image.height, css: [box.width, box.height]};
