import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, runOnce, startShell, waitFor } from './harness.mjs';

let tree;
let shell;

before(async () => {
  tree = makeUserTree();
  shell = await startShell(FIXTURE_SHELL, ['tel:+1 (555) 010-1000'], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
});

after(async () => {
  await shell?.stop();
  tree?.remove();
});

test('a link the program was launched with waits for the front end', async () => {
  assert.deepEqual(await shell.invoke('take_pending_dial_link'), { ok: true, value: 'tel:+1 (555) 010-1000' });
  assert.deepEqual(await shell.invoke('take_pending_dial_link'), { ok: true, value: null });
});

test('a second start hands its link over and exits 0; the first shows its window', async () => {
  await shell.invoke('plugin:window|close'); // hides
  await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === false, 'hidden window');

  const second = runOnce(FIXTURE_SHELL, ['--some-option', 'mailto:x@y.test', ' SIP:1002@acme.test '], tree);
  assert.equal(second.status, 0, second.stderr);

  await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === true, 'shown window');
  const events = await waitFor(() => shell.page.evaluate(() => window.__fixture.events.length && window.__fixture.events), 'dial-link event');
  assert.equal(events.length, 1);
  assert.equal(events[0].event, 'orvik://dial-link');
  assert.equal(events[0].payload, 'sip:1002@acme.test');
  assert.deepEqual(await shell.invoke('take_pending_dial_link'), { ok: true, value: 'sip:1002@acme.test' });

  // A start without arguments only shows the window; an oversized link is ignored.
  assert.equal(runOnce(FIXTURE_SHELL, [], tree).status, 0);
  assert.equal(runOnce(FIXTURE_SHELL, ['tel:' + '9'.repeat(300)], tree).status, 0);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await shell.page.evaluate(() => window.__fixture.events.length), 1);
  assert.deepEqual(await shell.invoke('take_pending_dial_link'), { ok: true, value: null });
  assert.equal(shell.child.exitCode, null, 'the first instance keeps running');
});
