// Application listeners belong to their page. The page registers one and reloads; the new page,
// using the same callback id, registers again: the answer is ok, the listener really hears
// application events, and it hears each once (the old page's listener went with its page).
// The scenario runs twice, once in each page; sessionStorage tells the runs apart.
const invoke = window.__HULL_INTERNALS__.invoke;
const kHandler = 4242;  // the same callback id in both pages
const heard = [];
Object.defineProperty(window, '_' + kHandler, {
  configurable: true,
  value: (message) => heard.push(message.payload),
});
const register = () => invoke('plugin:app|register_listener', { event: 'reload-check', handler: kHandler });
const emit = (payload) =>
  invoke('plugin:event|emit_to', { target: { kind: 'App' }, event: 'reload-check', payload });
async function hear(payload) {
  await emit(payload);
  for (let waited = 0; !heard.includes(payload); waited += 20) {
    if (waited > 5000) fail(`the application event ${payload} never arrived (heard ${JSON.stringify(heard)})`);
    await sleep(20);  // the delivery is a script run in the page after the emit's answer
  }
}

if (sessionStorage.getItem('listeners-reload') === null) {
  expect('first page: registered', await register(), null);
  await hear('first page');
  sessionStorage.setItem('listeners-reload', 'reloaded');
  driver.runAgainInNextPage();
  location.reload();
  return new Promise(() => {});  // this page is going away; the next run reports
}
sessionStorage.removeItem('listeners-reload');
expect('after the reload: registered', await register(), null);
await hear('second page');
// Deliveries run in the order the listeners were registered: a listener left from the first
// page would have spoken before this one, and a second emit shows nothing was late.
await hear('second page, again');
await roundTrip();
expect('heard once each', heard, ['second page', 'second page, again']);
expect('removed', await invoke('plugin:app|remove_listener', { event: 'reload-check', handler: kHandler }), null);

if (failures.length) throw new Error(failures.join('\n'));
return heard;
