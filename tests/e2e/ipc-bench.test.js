// Round trip of greet from the page over 1,000 sequential calls. The engine's clock ticks in whole
// milliseconds, so calls are timed in batches of 50 and each batch gives its mean; the median of
// those is the figure reported.
const invoke = window.__HULL__.core.invoke;
const expected = "Hello, Ana! You've been greeted from C++!";
for (let i = 0; i < 50; ++i) await invoke('greet', { name: 'warm-up' });
const batch = 50;
const perCall = [];
const begin = performance.now();
for (let b = 0; b < 1000 / batch; ++b) {
  const start = performance.now();
  for (let i = 0; i < batch; ++i) {
    const reply = await invoke('greet', { name: 'Ana' });
    if (reply !== expected) throw new Error('wrong reply: ' + reply);
  }
  perCall.push((performance.now() - start) / batch);
}
const total = performance.now() - begin;
perCall.sort((a, b) => a - b);
const round = (ms) => Number(ms.toFixed(3));
return {
  calls: 1000,
  medianMs: round(perCall[Math.floor(perCall.length / 2)]),
  slowestBatchMs: round(perCall[perCall.length - 1]),
  meanMs: round(total / 1000),
};
