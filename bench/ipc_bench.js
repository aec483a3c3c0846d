// Runs in the invoice page of bench/ipc_bench once it has loaded. Times greet through the bridge
// against a bare custom-scheme POST of the same body, which the bench program answers at once with
// the same reply, read the same way. Rounds alternate which of the two goes first. Hands its
// report to bare://localhost/result, which ends the program.
(async () => {
  const report = (value) => fetch("bare://localhost/result", { method: "POST", body: JSON.stringify(value) });
  try {
    const invoke = window.__HULL__.core.invoke;
    const args = { name: "Ana" };
    const expected = "Hello, Ana! You've been greeted from C++!";
    const greet = () => invoke("greet", args);
    const bare = () =>
      fetch("bare://localhost/greet", { method: "POST", body: JSON.stringify(args) }).then((response) => {
        if (response.headers.get("Hull-Response") !== "ok") throw new Error(`bare POST failed: ${response.status}`);
        return response.text().then((text) => (text === "" ? null : JSON.parse(text)));
      });
    for (const call of [greet, bare]) {
      const reply = await call();
      if (reply !== expected) throw new Error(`wrong reply: ${reply}`);
    }

    // Milliseconds for `count` calls one after another, or all at once.
    async function sequential(call, count) {
      const start = performance.now();
      for (let i = 0; i < count; ++i) await call();
      return performance.now() - start;
    }
    async function concurrent(call, count) {
      const start = performance.now();
      const calls = [];
      for (let i = 0; i < count; ++i) calls.push(call());
      await Promise.all(calls);
      return performance.now() - start;
    }
    const median = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      const middle = sorted.length >> 1;
      return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    };
    // Each round times both, in alternating order; the figure is the ratio of the medians, with
    // the spread of the rounds' own ratios beside it.
    async function compare(measure, rounds, count) {
      const ours = [], floor = [], ratios = [];
      await measure(greet, count);
      await measure(bare, count);
      for (let round = 0; round < rounds; ++round) {
        let a, b;
        if (round % 2 === 0) {
          a = await measure(greet, count);
          b = await measure(bare, count);
        } else {
          b = await measure(bare, count);
          a = await measure(greet, count);
        }
        ours.push(a);
        floor.push(b);
        ratios.push(a / b);
      }
      ratios.sort((x, y) => x - y);
      return {
        greetMs: median(ours),
        bareMs: median(floor),
        ratio: median(ours) / median(floor),
        roundRatios: [ratios[0], median(ratios), ratios[ratios.length - 1]],
      };
    }
    const perCall = (result, count) => ({ ...result, greetMs: result.greetMs / count, bareMs: result.bareMs / count });
    const sequentialCalls = 200;
    const result = {
      sequential: perCall(await compare(sequential, 30, sequentialCalls), sequentialCalls),
      concurrent: await compare(concurrent, 20, 1000),
    };
    await report({ ok: true, result });
  } catch (error) {
    await report({ ok: false, error: String(error && error.stack ? error.message + "\n" + error.stack : error) });
  }
})();
