// Notifications through the real session bus to a stand-in notification
// service that renders body markup, as most desktop services do.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor } from './harness.mjs';

let service;
let lines = [];
let tree;
let shell;

before(async () => {
  service = spawn(process.env.ORVIK_FAKE_NOTIFICATIONS, ['body', 'body-markup'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let pending = '';
  service.stdout.on('data', (d) => {
    pending += d;
    const done = pending.split('\n');
    pending = done.pop();
    lines.push(...done);
  });
  await waitFor(() => lines.includes('ready'), 'the notification service');
  tree = makeUserTree();
  shell = await startShell(FIXTURE_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
});

after(async () => {
  await shell?.stop();
  service?.kill();
  tree?.remove();
});

const shown = () => lines.filter((l) => l !== 'ready').map((l) => JSON.parse(l));

test('markup from a caller or an SMS is shown as typed, titles and bodies cut to a sane length', async () => {
  const cases = [
    // [title, body, expected summary, expected body]
    ['<b>Acme</b> & Co', 'Call me <a href="https://evil.test">here</a> & "now"',
      '<b>Acme</b> & Co', 'Call me &lt;a href=&quot;https://evil.test&quot;&gt;here&lt;/a&gt; &amp; &quot;now&quot;'],
    ['Alice\nSmith', 'x'.repeat(5000), 'Alice Smith', `${'x'.repeat(399)}…`],
    ['N'.repeat(300), '<i>', `${'N'.repeat(99)}…`, '&lt;i&gt;'],
  ];
  for (const [title, body] of cases) {
    assert.deepEqual(await shell.invoke('plugin:notification|notify', { options: { title, body } }), { ok: true, value: null });
  }
  const got = await waitFor(() => (shown().length >= cases.length ? shown() : null), 'the notifications');
  assert.deepEqual(got.map((n) => [n.summary, n.body]), cases.map(([, , s, b]) => [s, b]));
  assert.ok(got.every((n) => n.app === 'Orvik Phone'));
});
