// open_url from the page: URLs inside the opener's scope (mailto:, tel:, http://, https://, no
// program named, no control character) go to the system's default handler; everything else is
// refused with the exact text and never launched. The runner makes the default handler a recorder that writes each URL
// it gets into <data folder>/opened.txt (read by openedSoFar).
const invoke = window.__HULL_INTERNALS__.invoke;
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error }));
const notAllowed = (url, program) => ({ error: 'Not allowed to open url ' + url + (program ? ' with ' + program : '') });
const badArgs = (key, reason) => ({ error: `invalid args \`${key}\` for command \`open_url\`: ${reason}` });

const cases = [
  ['https', { url: 'https://example.com/a?b=c#d' }, { ok: null }],
  ['http', { url: 'http://example.com/' }, { ok: null }],
  ['mailto', { url: 'mailto:ana@example.com?subject=Fakt%C3%BAra' }, { ok: null }],
  ['tel', { url: 'tel:+421900000000' }, { ok: null }],
  ['bare http://', { url: 'http://' }, { ok: null }],
  ['null program is no program', { url: 'https://example.com/null-with', with: null }, { ok: null }],
  ['file', { url: 'file:///etc/passwd' }, notAllowed('file:///etc/passwd')],
  ['ftp', { url: 'ftp://example.com/x' }, notAllowed('ftp://example.com/x')],
  ['empty', { url: '' }, notAllowed('')],
  ['upper-case scheme', { url: 'HTTPS://example.com/' }, notAllowed('HTTPS://example.com/')],
  ['scheme inside the text', { url: 'javascript:alert(1)//https://x' }, notAllowed('javascript:alert(1)//https://x')],
  ['https with a program', { url: 'https://example.com/w', with: 'firefox' }, notAllowed('https://example.com/w', 'firefox')],
  // A launcher would get these cut at the NUL or split at the line end: never in scope.
  ['NUL inside', { url: 'https://example.com/\u0000.evil' }, notAllowed('https://example.com/\u0000.evil')],
  ['line end inside', { url: 'mailto:ana@example.com\r\nBcc: eva@example.com' },
   notAllowed('mailto:ana@example.com\r\nBcc: eva@example.com')],
  ['DEL inside', { url: 'https://example.com/\u007f' }, notAllowed('https://example.com/\u007f')],
  ['no url', {}, badArgs('url', 'command open_url missing required key url')],
  ['url a number', { url: 5 }, badArgs('url', 'invalid type: integer `5`, expected a string')],
  ['program a number', { url: 'https://example.com/', with: 5 }, badArgs('with', 'invalid type: integer `5`, expected a string')],
];
for (const [what, args, expected] of cases) {
  expect(what, await settle(invoke('plugin:opener|open_url', args)), expected);
}
expect('through the global API', await settle(window.__HULL__.opener.openUrl('https://example.com/api')), { ok: null });

const launched = cases.filter(([, , expected]) => 'ok' in expected).map(([, args]) => args.url);
launched.push('https://example.com/api');
expect('what reached the default handler', [...(await openedSoFar())].sort(), [...launched].sort());

if (failures.length) throw new Error(failures.join('\n'));
return { launched: launched.length };
