// Images through the global API: a PNG made in the page goes to the shell as bytes, is decoded
// there, and its pixels and size come back exactly; broken bytes and closed images are clear
// argument errors.
const { Image } = window.__HULL__.image;
const settle = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error: String(error) }));

// A 3 x 2 picture of opaque colours (opaque, so the encoder keeps every byte as it is).
const width = 3, height = 2;
const pixels = new Uint8ClampedArray([
  255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
  10, 20, 30, 255,  200, 100, 50, 255,  255, 255, 255, 255,
]);
const canvas = document.createElement('canvas');
canvas.width = width;
canvas.height = height;
canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
const png = new Uint8Array(await (await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))).arrayBuffer());
expect('made a PNG', Array.from(png.slice(1, 4)), [80, 78, 71]);

const image = await Image.fromBytes(png);
const size = await image.size();
expect('size', [size.width, size.height], [width, height]);
const rgba = await image.rgba();
expect('rgba is bytes', rgba instanceof Uint8Array, true);
expect('rgba', Array.from(rgba), Array.from(pixels));

// The same pixels given as RGBA come back the same, also as plain arrays of numbers.
const made = await Image.new(Array.from(pixels), width, height);
expect('new -> rgba', Array.from(await made.rgba()), Array.from(pixels));
expect('new with a wrong length', await settle(Image.new([1, 2, 3], 1, 1)), {
  error: 'invalid args `rgba` for command `new`: the RGBA data of a 1 x 1 image must be 4 bytes long, not 3',
});

const broken = await settle(Image.fromBytes(png.slice(0, png.length >> 1)));
if (!String(broken.error).startsWith('invalid args `bytes` for command `from_bytes`: the bytes are not an image that can be read')) {
  failures.push('cut PNG: ' + JSON.stringify(broken));
}
const text = await settle(Image.fromBytes(new TextEncoder().encode('not a picture')));
if (!String(text.error).includes('the bytes are not an image that can be read')) failures.push('text: ' + JSON.stringify(text));

// A file the page saved first.
const path = await driver.writeFile('picture.png', png);
const fromPath = await Image.fromPath(path);
expect('from a path', Array.from(await fromPath.rgba()), Array.from(pixels));

await image.close();
const afterClose = await settle(image.size());
expect('closed', afterClose, {
  error: 'invalid args `rid` for command `size`: there is no resource with the id ' + image.rid +
    ' in the window main (it was never made there, or it was closed)',
});
expect('closed twice', (await settle(image.close())).error?.startsWith('invalid args `rid` for command `close`: there is no resource'), true);

if (failures.length) throw new Error(failures.join('\n'));
return { bytes: png.length };
