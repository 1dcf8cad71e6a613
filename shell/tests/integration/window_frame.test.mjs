// The frameless window's resize border, driven with real pointer input on this
// suite's own X server (no window manager runs on it).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor, windowId, xdotool } from './harness.mjs';

const tree = makeUserTree();
after(() => tree.remove());

async function geometry(shell) {
  const [inner, innerAt, outer, outerAt] = await Promise.all(
    ['inner_size', 'inner_position', 'outer_size', 'outer_position'].map((c) => shell.invoke(`plugin:window|${c}`)));
  return { inner: { ...inner.value, ...innerAt.value }, outer: { ...outer.value, ...outerAt.value } };
}

async function openFixture(t = tree) {
  const shell = await startShell(FIXTURE_SHELL, [], t);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
  windowId(shell.child.pid); // mapped
  return shell;
}

function rootProperty(...args) {
  const r = spawnSync('xprop', ['-root', ...args], { encoding: 'utf8', timeout: 10000 });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

test('presses on the page\'s outermost pixels reach the page', async () => {
  // Announce system resizing, as a window manager would: a window that turns
  // presses near its edge into one then takes them from the page. xprop only
  // sets atoms that exist: an instance of another user tree interns them and
  // keeps the X server from resetting them.
  const otherTree = makeUserTree();
  const other = await openFixture(otherTree);
  rootProperty('-f', '_NET_SUPPORTED', '32a', '-set', '_NET_SUPPORTED', '_NET_WM_MOVERESIZE');
  assert.match(rootProperty('_NET_SUPPORTED'), /_NET_WM_MOVERESIZE/);
  const shell = await openFixture();
  try {
    const { inner } = await geometry(shell);
    const points = [[1, 300], [inner.width - 2, 300], [200, inner.height - 2]];
    for (const [x, y] of points) xdotool('mousemove', String(inner.x + x), String(inner.y + y), 'click', '1');
    const presses = await waitFor(async () => {
      const p = await shell.page.evaluate(() => window.__fixture.presses);
      return p.length >= points.length ? p : null;
    }, 'the presses on the page', 5000);
    assert.deepEqual(presses.map((p) => [p.x, p.y]), points);
  } finally {
    await shell.stop();
    rootProperty('-remove', '_NET_SUPPORTED');
    await other.stop();
    otherTree.remove();
  }
});

test('dragging the border around the page resizes the window', async () => {
  const shell = await openFixture();
  try {
    const before = await geometry(shell);
    const { outer, inner } = before;
    assert.ok(inner.x > outer.x && inner.width < outer.width, `the page sits inside a border: ${JSON.stringify(before)}`);
    const edgeX = outer.x + outer.width - 1;
    const midY = outer.y + Math.floor(outer.height / 2);
    xdotool('mousemove', String(edgeX), String(midY), 'mousedown', '1');
    xdotool('mousemove', String(edgeX + 60), String(midY + 5));
    xdotool('mousemove', String(edgeX + 120), String(midY));
    xdotool('mouseup', '1');
    const after = await waitFor(async () => {
      const g = await geometry(shell);
      return g.outer.width === outer.width + 120 ? g : null;
    }, 'the wider window');
    assert.equal(after.inner.width, inner.width + 120);
    assert.equal(after.outer.height, outer.height);
    assert.equal(after.outer.x, outer.x);
    assert.deepEqual(await shell.page.evaluate(() => window.__fixture.presses), [], 'the border press never reached the page');
  } finally {
    await shell.stop();
  }
});
