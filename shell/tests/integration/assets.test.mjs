import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { REAL_SHELL, makeUserTree, startShell, waitFor } from './harness.mjs';

// The embed step lists the SHA-256 of every file of the web build it embedded.
const embedded = new Map(fs.readFileSync(process.env.ORVIK_EMBEDDED_LIST, 'utf8').trim().split('\n')
  .map((line) => { const at = line.indexOf('  '); return [line.slice(at + 2), line.slice(0, at)]; }));
const distFiles = () => [...embedded.keys()];
let tree;
let shell;

before(async () => {
  tree = makeUserTree();
  shell = await startShell(REAL_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => document.readyState === 'complete'), 'the page load');
});

after(async () => {
  await shell?.stop();
  tree?.remove();
});

test('every file of the web build is served byte-exact', async () => {
  const files = distFiles();
  const served = await shell.page.evaluate(async (paths) => {
    const out = {};
    for (const p of paths) {
      const res = await fetch(encodeURI(p));
      const bytes = new Uint8Array(await res.arrayBuffer());
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      out[p] = { status: res.status, type: res.headers.get('content-type'), sha: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
    }
    return out;
  }, files);
  for (const f of files) {
    const expected = embedded.get(f);
    if (f.endsWith('.html')) {
      assert.match(served[f].type, /^text\/html/, f);
      continue; // HTML carries the policy element; checked below
    }
    assert.equal(served[f].sha, expected, f);
    if (f.endsWith('.js')) assert.match(served[f].type, /javascript/, f);
  }
});

test('pages and routes carry the policy; a missing path of any form is answered with the page', async () => {
  const scripts = distFiles().filter((f) => f.endsWith('.js')).length;
  const result = await shell.page.evaluate(async () => {
    const parse = async (url) => {
      const text = await (await fetch(url)).text();
      const doc = new DOMParser().parseFromString(text, 'text/html');
      // Right after the character-set declaration, before any script.
      const policy = doc.head.querySelector('meta[charset]')?.nextElementSibling;
      const first = doc.querySelector('meta[http-equiv="Content-Security-Policy"], script');
      return policy?.outerHTML.startsWith('<meta http-equiv="Content-Security-Policy"') && first === policy
        ? policy.getAttribute('content') : null;
    };
    const paths = ['/calls/dialpad/', '/sms/alice@acme.com', '/_expo/static/js/web/no-such-file.js'];
    const routes = {};
    for (const p of paths) routes[p] = await parse(p).catch((e) => `failed: ${e}`);
    return { root: await parse('/'), routes };
  });
  assert.ok(result.root, 'the policy follows <meta charset> and comes before every script');
  for (const [p, policy] of Object.entries(result.routes)) assert.equal(policy, result.root, p);
  const directives = result.root.split('; ');
  assert.equal(directives.length, 12);
  const scriptSrc = directives.find((d) => d.startsWith('script-src ')).split(' ');
  assert.equal(scriptSrc.filter((s) => s.startsWith("'sha256-")).length, scripts);
  assert.equal(directives.find((d) => d.startsWith('style-src ')), "style-src 'self' 'unsafe-inline'");
});

test('a reload at a route whose id looks like a file name shows the app', async () => {
  await shell.page.evaluate(() => { location.href = '/sms/alice@acme.com'; });
  await waitFor(() => shell.page.evaluate(() => location.pathname === '/sms/alice@acme.com' && document.readyState === 'complete'), 'the reloaded page');
  assert.equal(await shell.page.evaluate(() => document.title), 'Orvik Phone');
  assert.equal(await shell.page.evaluate(() => location.pathname), '/sms/alice@acme.com');
});

test('the policy in force refuses a connection outside it', async () => {
  const violated = await shell.page.evaluate(() => new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true });
    fetch('https://www.example.test/').catch(() => {});
    setTimeout(() => resolve('none'), 5000);
  }));
  assert.equal(violated, 'connect-src');
});
