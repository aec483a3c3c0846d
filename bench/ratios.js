// Prints the figures of one in-page benchmark: the median over the runs of each figure, for
// tallvik and for the bare engine, and their ratio.
//   node bench/ratios.js NAME TALLVIK_OUTPUT... -- BASELINE_OUTPUT...
// Each output file holds the line {"ok":true,"value":{figure: milliseconds, ...}}.
const fs = require('fs');
const [name, ...files] = process.argv.slice(2);
const split = files.indexOf('--');
const read = (paths) => paths.map((path) => {
  const line = fs.readFileSync(path, 'utf8').split('\n').find((l) => l.startsWith('{"ok"'));
  const result = line && JSON.parse(line);
  if (!result || !result.ok) throw new Error(`${path}: ${line}`);
  return result.value;
});
const ours = read(files.slice(0, split));
const floor = read(files.slice(split + 1));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const pad = (text, width) => String(text).padStart(width);
console.log(`${name} (median of ${ours.length} runs, ms)`.padEnd(44) +
            pad('tallvik', 10) + pad('bare', 10) + pad('ratio', 8));
for (const key of Object.keys(ours[0])) {
  const a = median(ours.map((v) => v[key]));
  const b = median(floor.map((v) => v[key]));
  const ratio = b > 0 ? (a / b).toFixed(2) : '-';
  console.log(`  ${key}`.padEnd(44) + pad(a.toFixed(3), 10) + pad(b.toFixed(3), 10) + pad(ratio, 8));
}
