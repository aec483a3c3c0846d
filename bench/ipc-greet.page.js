// Round trip of greet from the page over 1,000 sequential calls. The engine's clock ticks in whole
// milliseconds, so calls are timed in batches of 50 and each batch gives its mean; the median of
// those is the figure reported. In the bare engine (no global API) the same loop posts the same
// arguments to a custom-scheme address that answers at once with what it got: the floor.
const hull = window.__HULL__;
const expected = "Hello, Ana! You've been greeted from C++!";
const call = hull
  ? async (name) => {
    const reply = await hull.core.invoke('greet', { name });
    if (name === 'Ana' && reply !== expected) throw new Error('wrong reply: ' + reply);
  }
  : async (name) => {
    const response = await fetch('/echo', { method: 'POST', body: JSON.stringify({ name }) });
    const reply = await response.json();
    if (reply.name !== name) throw new Error('wrong reply: ' + JSON.stringify(reply));
  };
for (let i = 0; i < 50; ++i) await call('warm-up');
const batch = 50;
const perCall = [];
const begin = performance.now();
for (let b = 0; b < 1000 / batch; ++b) {
  const start = performance.now();
  for (let i = 0; i < batch; ++i) await call('Ana');
  perCall.push((performance.now() - start) / batch);
}
const total = performance.now() - begin;
perCall.sort((a, b) => a - b);
const round = (ms) => Number(ms.toFixed(3));
return {
  medianMs: round(perCall[Math.floor(perCall.length / 2)]),
  slowestBatchMs: round(perCall[perCall.length - 1]),
  meanMs: round(total / 1000),
};
