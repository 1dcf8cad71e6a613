import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor } from './harness.mjs';

let tree;
let shell;

before(async () => {
  tree = makeUserTree();
  shell = await startShell(FIXTURE_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
});

after(async () => {
  await shell?.stop();
  tree?.remove();
});

const notAllowed = (c) => ({ ok: false, error: `Command ${c} not allowed by ACL` });
const notFound = (c) => ({ ok: false, error: `Command ${c} not found` });

test('commands from the app page in window main: answers and exact errors', async () => {
  const cases = [
    ['plugin:app|version', {}, { ok: true, value: '1.5.32' }],
    ['plugin:app|name', {}, { ok: true, value: 'Orvik Phone' }],
    ['plugin:window|is_visible', {}, { ok: true, value: true }],
    ['plugin:window|set_size', { value: { width: 1, height: 1 } }, notAllowed('plugin:window|set_size')],
    ['plugin:window|set_title', { value: 'x' }, notAllowed('plugin:window|set_title')],
    ['plugin:deep-link|get_current', {}, notAllowed('plugin:deep-link|get_current')],
    ['plugin:fs|read_file', { path: '/etc/passwd' }, notAllowed('plugin:fs|read_file')],
    ['plugin:menu|new', {}, notFound('plugin:menu|new')],
    ['plugin:updater|install', { rid: 1, bytes: [1, 2] }, { ok: false, error: 'no such update; check again' }],
    ['plugin:notification|is_permission_granted', {}, { ok: true, value: true }],
    ...['file:///etc/passwd', 'https://www.example.test/', 'http://www.example.test/', 'mailto:help@example.test', 'tel:+15550100']
      .map((url) => ['plugin:opener|open_url', { url }, { ok: false, error: `Not allowed to open url ${url}` }]),
    ['Secret_get', { key: 'k' }, notFound('Secret_get')],
    ['secret_set', { key: 'k' }, { ok: false, error: 'invalid args `value` for command `secret_set`: command secret_set missing required key value' }],
    ['secret_get', { key: 7 }, { ok: false, error: 'invalid args `key` for command `secret_get`: invalid type: integer `7`, expected a string' }],
    ['open_default_apps_settings', {}, { ok: false, error: 'unsupported' }],
    ['take_pending_dial_link', {}, { ok: true, value: null }],
  ];
  for (const [cmd, args, expected] of cases) {
    assert.deepEqual(await shell.invoke(cmd, args), expected, cmd);
  }
  const status = await shell.page.evaluate(async () => JSON.stringify(await window.__ORVIK__.invoke('dial_handler_status')));
  assert.equal(status, '{"platform":"linux","isDefault":false}');
  // Both global names are one object.
  assert.equal(await shell.page.evaluate(() => window.__ORVIK__ === window.__ORVIK_INTERNALS__), true);
});

test('store commands take plain names inside the app data directory', async () => {
  const bad = await shell.invoke('plugin:store|load', { path: '../../escape.json' });
  assert.equal(bad.ok, false);
  assert.match(bad.error, /invalid store path/);
  const rid = await shell.invoke('plugin:store|load', { path: 'orvik-auth.json', options: { defaults: {}, autoSave: true } });
  assert.equal(typeof rid.value, 'number');
  assert.deepEqual(await shell.invoke('plugin:store|set', { rid: rid.value, key: 'a', value: { n: 1 } }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('plugin:store|save', { rid: rid.value }), { ok: true, value: null });
  assert.equal(readFileSync(`${tree.appData}/orvik-auth.json`, 'utf8'), '{\n  "a": {\n    "n": 1\n  }\n}');
});

test('secrets round-trip through the real Secret Service and survive a restart', async () => {
  const key = `it-${process.pid}-${Date.now()}`;
  assert.deepEqual(await shell.invoke('secret_get', { key }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('secret_get', { key: '' }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('secret_delete', { key }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('secret_set', { key, value: 'first' }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('secret_set', { key, value: 'second ✓' }), { ok: true, value: null });

  await shell.stop();
  shell = await startShell(FIXTURE_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
  assert.deepEqual(await shell.invoke('secret_get', { key }), { ok: true, value: 'second ✓' });
  assert.deepEqual(await shell.invoke('secret_delete', { key }), { ok: true, value: null });
  assert.deepEqual(await shell.invoke('secret_get', { key }), { ok: true, value: null });
});

test('events reach listeners until they unlisten', async () => {
  const heard = await shell.page.evaluate(async () => {
    const got = [];
    const stop = await window.__ORVIK__.listen('it-event', (e) => got.push(e.payload));
    await window.__ORVIK__.invoke('plugin:event|emit', { event: 'it-event', payload: { n: 1 } });
    await new Promise((r) => setTimeout(r, 100));
    await stop();
    await window.__ORVIK__.invoke('plugin:event|emit', { event: 'it-event', payload: { n: 2 } });
    await new Promise((r) => setTimeout(r, 100));
    return got;
  });
  assert.deepEqual(heard, [{ n: 1 }]);
});

test('navigation: outside web addresses go to the default browser, nothing else leaves', async () => {
  await shell.page.evaluate(() => { location.href = 'mailto:help@example.test'; });
  await shell.page.evaluate(() => { location.href = 'file:///etc/hostname'; });
  // A script's navigation stays refused even right after a gesture: only links and windows leave.
  await shell.page.evaluate(() => { location.href = 'https://www.example.test/navigate'; });
  await shell.page.click('#outside'); // target="_blank"
  await shell.page.evaluate(() => { setTimeout(() => window.open('https://www.example.test/popup'), 0); });
  const opened = await waitFor(() => {
    const urls = tree.openedUrls();
    return urls.length >= 2 ? urls : null;
  }, 'the browser hand-offs');
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(new Set(tree.openedUrls()), new Set([
    'https://www.example.test/support',
    'https://www.example.test/popup',
  ]));
  assert.equal(opened.length, 2);
  await shell.reconnect();
  assert.equal(shell.page.url(), 'orvik://localhost/index.html');
  const pages = (await shell.browser.targets()).filter((t) => t.type() === 'page');
  assert.equal(pages.length, 1, 'no second web view');
  assert.equal(await shell.page.evaluate(() => window.__fixture.ready), true, 'the page was not reloaded');
});

test('nothing leaves the window but web addresses through the policy: open_url, mailto and tel links, blank: and ipc:', async () => {
  const before = { opened: tree.openedUrls().length, opener: tree.openerCalls().length };
  for (const url of ['https://www.example.test/open-url', 'mailto:help@example.test', 'tel:+15550100']) {
    assert.deepEqual(await shell.invoke('plugin:opener|open_url', { url }), { ok: false, error: `Not allowed to open url ${url}` });
  }
  // Links clicked with the mouse (a user gesture), in the window and asking for a new one.
  await shell.page.evaluate(() => {
    const links = [['blank', 'blank:x'], ['ipc', 'ipc://localhost/x'], ['mail-blank', 'mailto:help@example.test', '_blank'],
      ['tel-blank', 'tel:+15550100', '_blank'], ['tel', 'tel:+15550101'], ['marker', 'https://www.example.test/marker', '_blank']];
    for (const [id, href, target] of links) {
      const a = Object.assign(document.createElement('a'), { id, href, textContent: id });
      if (target) a.target = target;
      a.style.display = 'block';
      document.body.append(a);
    }
  });
  for (const id of ['blank', 'ipc', 'mail-blank', 'tel-blank', 'tel']) await shell.page.click(`#${id}`);
  await shell.page.evaluate(() => { location.href = 'blank:y'; });
  await shell.page.evaluate(() => { location.href = 'ipc://localhost/y'; });
  // The last click's address is handed on; what came before it would have been by then.
  await shell.page.click('#marker');
  await waitFor(() => tree.openedUrls().slice(before.opened).includes('https://www.example.test/marker'), 'the marker hand-off');
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(tree.openedUrls().slice(before.opened), ['https://www.example.test/marker']);
  assert.deepEqual(tree.openerCalls().slice(before.opener), ['https://www.example.test/marker']);
  await shell.reconnect();
  assert.equal(shell.page.url(), 'orvik://localhost/index.html');
  assert.equal(await shell.page.evaluate(() => window.__fixture.ready), true, 'the page was not reloaded');
});

// Runs page script as a timer or a message would, with no user gesture behind it (puppeteer's own
// evaluate counts as one), once the page holds no activation left by an earlier gesture.
async function withoutGesture(page, expression) {
  const cdp = await page.target().createCDPSession();
  try {
    const run = async (expr) => (await cdp.send('Runtime.evaluate', { expression: expr, userGesture: false, returnByValue: true, awaitPromise: true })).result.value;
    await waitFor(async () => (await run('navigator.userActivation.isActive')) === false, 'a page without user activation');
    return await run(expression);
  } finally {
    await cdp.detach();
  }
}

test('scripts never open the browser on their own; each click on a link opens it once', async () => {
  const before = { opened: tree.openedUrls().length, opener: tree.openerCalls().length };
  const scripts = [
    "location.href = 'https://www.example.test/script'",
    "location.assign('https://www.example.test/assign')",
    "window.open('https://www.example.test/open')",
    "window.open('https://www.example.test/open-blank', '_blank', 'noopener')",
    "document.getElementById('outside').click()", // a link's click that no one made
    "document.getElementById('outside-here').click()",
    "setTimeout(() => location.replace('https://www.example.test/later'), 0)",
  ];
  for (const script of scripts) await withoutGesture(shell.page, `${script}; true`);
  // A button whose press asks for two windows and navigates the window as well: the press opens
  // the browser once, for its first window.
  await shell.page.evaluate(() => {
    window.__presses = 0;
    const b = Object.assign(document.createElement('button'), { id: 'twice', textContent: 'twice' });
    b.addEventListener('click', () => {
      window.__presses += 1;
      const n = window.__presses;
      window.open(`https://www.example.test/press-${n}`, '_blank', 'noopener');
      window.open(`https://www.example.test/press-${n}-again`, '_blank', 'noopener');
      location.href = `https://www.example.test/press-${n}-navigate`;
      setTimeout(() => window.open(`https://www.example.test/press-${n}-later`), 0);
    });
    document.body.append(b);
  });
  await shell.page.click('#twice');
  await waitFor(() => tree.openerCalls().slice(before.opener).includes('https://www.example.test/press-1'), 'the first press');
  await shell.page.click('#twice');
  // Real pointer presses on the links: a link in the window and one asking for a new window.
  await shell.page.click('#outside-here');
  await shell.page.click('#outside');
  const marker = 'https://www.example.test/support';
  await waitFor(() => tree.openerCalls().slice(before.opener).includes(marker), 'the clicked links');
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(tree.openerCalls().slice(before.opener).sort(), [
    'https://www.example.test/here',
    'https://www.example.test/press-1',
    'https://www.example.test/press-2',
    marker,
  ]);
  await waitFor(() => tree.openedUrls().length >= before.opened + 4, 'the browser');
  await shell.reconnect();
  assert.equal(shell.page.url(), 'orvik://localhost/index.html');
  assert.equal(await shell.page.evaluate(() => window.__fixture.ready), true, 'the page was not reloaded');
  assert.equal((await shell.browser.targets()).filter((t) => t.type() === 'page').length, 1, 'no second web view');
});

test('a local web server on orvik.localhost never replaces the app in the window', async () => {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>other</title><p>other origin</p>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  const address = `http://orvik.localhost:${port}/`;
  try {
    const before = tree.openedUrls().length;
    await shell.page.evaluate((u) => { location.href = u; }, address);
    // A clicked link to it goes to the default browser instead, like any outside web address.
    await shell.page.evaluate((u) => {
      const a = Object.assign(document.createElement('a'), { id: 'local-server', href: u, textContent: 'local' });
      a.style.display = 'block';
      document.body.append(a);
    }, address);
    await shell.page.click('#local-server');
    await waitFor(() => tree.openedUrls().slice(before).includes(address), 'the browser hand-off');
    assert.deepEqual(tree.openedUrls().slice(before), [address]);
    await shell.reconnect();
    assert.equal(shell.page.url(), 'orvik://localhost/index.html');
    assert.equal(await shell.page.evaluate(() => window.__fixture.ready), true, 'the app page stayed');
  } finally {
    server.close();
  }
});

// Resident memory of the shell and the processes it started (the web engine's among them).
function rssOf(pid) {
  let total = 0;
  const visit = (p) => {
    try {
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, 'utf8'))[1]) * 1024;
      for (const task of readdirSync(`/proc/${p}/task`))
        for (const child of readFileSync(`/proc/${p}/task/${task}/children`, 'utf8').split(' ').filter(Boolean)) visit(child);
    } catch {
      // a process that ended meanwhile holds nothing
    }
  };
  visit(pid);
  return total;
}
const MiB = 1024 * 1024;

// A page (the front end's own, or a script in it) that sends thousands of calls per task without
// waiting for any: what is over the bound is refused at once, a probe between the page's tasks is
// still answered, and the shell's memory does not grow with the flood.
test('a page flooding the bridge meets refusals while a probe is still answered', async () => {
  const baseline = rssOf(shell.child.pid);
  await shell.page.evaluate(() => {
    const f = (window.__flood = { running: true, sent: 0, answered: 0, refused: 0, other: [], probes: [], texts: {} });
    const tick = () => {
      if (!f.running) return;
      if (!f.probing) {
        f.probing = true;
        window.__ORVIK__.invoke('plugin:app|version').then(
          (v) => { if (f.running) f.probes.push(v); f.probing = false; },
          () => { f.probing = false; },
        );
      }
      for (let i = 0; i < 2000; i += 1) {
        f.sent += 1;
        window.__ORVIK__.invoke('secret_get', { key: 'flood' }).then(
          () => { f.answered += 1; },
          (e) => {
            const text = String(e);
            if (text.includes(' refused: ')) f.refused += 1;
            else f.other.push(text);
            f.texts[text] = true;
          },
        );
      }
      setTimeout(tick, 0);
    };
    tick();
  });
  let peak = baseline;
  const state = () => shell.page.evaluate(() => ({ ...window.__flood, texts: Object.keys(window.__flood.texts) }));
  await waitFor(async () => {
    peak = Math.max(peak, rssOf(shell.child.pid));
    const f = await state();
    return f.sent >= 300000 && f.probes.length >= 5;
  }, 'the flood to run with probes answered', 120000);
  await shell.page.evaluate(() => { window.__flood.running = false; });
  const settled = await waitFor(async () => {
    const f = await state();
    return f.answered + f.refused + f.other.length === f.sent ? f : null;
  }, 'every call of the flood to be answered', 60000);
  peak = Math.max(peak, rssOf(shell.child.pid));

  assert.deepEqual(settled.other, [], 'no call failed otherwise');
  assert.ok(settled.refused > settled.sent / 2, `most of the flood refused (${settled.refused} of ${settled.sent})`);
  assert.ok(settled.answered > 0, 'the calls within the bound were answered');
  assert.deepEqual(settled.texts, ['Command secret_get refused: 256 earlier calls are still waiting for their answers']);
  assert.ok(settled.probes.every((v) => v === '1.5.32'), JSON.stringify(settled.probes));
  assert.ok(peak - baseline < 200 * MiB, `the shell grew by ${Math.round((peak - baseline) / MiB)} MiB`);
  assert.deepEqual(await shell.invoke('plugin:app|version'), { ok: true, value: '1.5.32' });
});

test('a long argument is refused before it crosses, and so is one sent past the page\'s bridge', async () => {
  const refusal = 'Command plugin:store|set refused: its arguments are longer than 1048576 characters';
  assert.deepEqual(await shell.invoke('plugin:store|set', { rid: 1, key: 'k', value: 'x'.repeat(64 * MiB) }), { ok: false, error: refusal });
  // Straight to the shell's channel, as a script that goes round the page's bridge would (it
  // asks the channel for the method's number itself): the shell refuses it, by the same text.
  const answer = await shell.page.evaluate((size) => new Promise((resolve) => {
    const transport = qt.webChannelTransport;
    const own = transport.onmessage;
    const id = 2 ** 30;
    const send = (m) => transport.send(JSON.stringify(m));
    transport.onmessage = (m) => {
      const d = typeof m.data === 'string' ? JSON.parse(m.data) : m.data;
      if (d.type === 10 && d.id === 'round') {
        const invoke = d.data.orvik.methods.find(([name]) => name === 'invoke')[1];
        const args = JSON.stringify({ rid: 1, key: 'k', value: 'x'.repeat(size) });
        send({ type: 6, object: 'orvik', method: invoke, args: [id, 'plugin:store|set', args], id: 'round-call' });
        return;
      }
      if (d.type === 10 && d.id === 'round-call') return;
      if (d.type === 1 && Array.isArray(d.args) && d.args[0] === id) {
        transport.onmessage = own;
        resolve(d.args.slice(1));
        return;
      }
      own(m);
    };
    send({ type: 3, id: 'round' });
  }), 2 * MiB);
  assert.deepEqual(answer, [false, JSON.stringify(refusal)]);
  assert.deepEqual(await shell.invoke('plugin:app|version'), { ok: true, value: '1.5.32' });
});

test('page console messages stay out of standard error', async () => {
  const mark = `console-${process.pid}-+15550100123`;
  await shell.page.evaluate((m) => {
    console.error(`${m} error`);
    console.warn(`${m} warn`);
    console.log(`${m} log`);
  }, mark);
  // A round trip through the bridge after the messages, then a moment for the log.
  await shell.invoke('plugin:app|version');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(shell.stderr().includes(mark), false, shell.stderr());
});
