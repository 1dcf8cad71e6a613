import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor, windowId, xdotool } from './harness.mjs';

const tree = makeUserTree();
after(() => tree.remove());
const stateFile = path.join(tree.appData, '.window-state.json');

// The page's size (the state file keeps it) and where the window is; the window
// is the page plus its resize border.
async function geometry(shell) {
  const [size, pos, outer] = await Promise.all([
    shell.invoke('plugin:window|inner_size'),
    shell.invoke('plugin:window|outer_position'),
    shell.invoke('plugin:window|outer_size'),
  ]);
  return { ...size.value, ...pos.value, border: (outer.value.width - size.value.width) / 2 };
}

async function quitWithKeyboard(shell) {
  const id = windowId(shell.child.pid);
  xdotool('windowfocus', '--sync', id);
  xdotool('key', '--clearmodifiers', 'ctrl+q');
  return Promise.race([shell.exited, new Promise((_, reject) => setTimeout(() => reject(new Error('Ctrl+Q did not end the program')), 15000))]);
}

test('a fresh start opens 480 x 880, centred; Ctrl+W only hides it', async () => {
  const shell = await startShell(FIXTURE_SHELL, [], tree);
  try {
    const g = await waitFor(async () => {
      const v = await geometry(shell);
      return v.width === 480 ? v : null;
    }, 'the window geometry');
    assert.equal(g.height, 880);
    const screen = await shell.page.evaluate(() => ({ w: screen.width, h: screen.height }));
    assert.equal(g.x, Math.floor((screen.w - 480 - 2 * g.border) / 2));

    xdotool('windowfocus', '--sync', windowId(shell.child.pid));
    xdotool('key', '--clearmodifiers', 'ctrl+w');
    await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === false, 'the hidden window');
    assert.equal(shell.child.exitCode, null, 'the program keeps running');
  } finally {
    await shell.stop();
  }
});

test('the state is written when the program quits and applied on the next start', async () => {
  const shell = await startShell(FIXTURE_SHELL, [], tree);
  try {
    await waitFor(async () => {
      // Looked up each time: the web view's GL surface can make Qt recreate the X window.
      const id = windowId(shell.child.pid);
      const { border } = await geometry(shell);
      xdotool('windowsize', id, String(600 + 2 * border), String(700 + 2 * border));
      xdotool('windowmove', id, '40', '30');
      const g = await geometry(shell);
      return g.width === 600 && g.height === 700 && g.x === 40 && g.y === 30;
    }, 'the move and resize to arrive');
    const { code } = await quitWithKeyboard(shell);
    assert.equal(code, 0);
  } finally {
    await shell.stop();
  }

  const saved = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  assert.deepEqual(Object.keys(saved.main), ['width', 'height', 'x', 'y', 'prev_x', 'prev_y', 'maximized', 'visible', 'decorated', 'fullscreen']);
  assert.deepEqual({ w: saved.main.width, h: saved.main.height, x: saved.main.x, y: saved.main.y }, { w: 600, h: 700, x: 40, y: 30 });
  assert.equal(saved.main.decorated, false);
  assert.equal(saved.main.visible, true);

  const next = await startShell(FIXTURE_SHELL, [], tree);
  try {
    const g = await waitFor(async () => {
      const v = await geometry(next);
      return v.width === 600 ? v : null;
    }, 'the restored geometry');
    assert.deepEqual({ ...g, border: undefined }, { width: 600, height: 700, x: 40, y: 30, border: undefined });
  } finally {
    await next.stop();
  }
});

async function quitFromDefaultWindow() {
  const shell = await startShell(FIXTURE_SHELL, [], tree);
  try {
    const g = await waitFor(async () => {
      const v = await geometry(shell);
      return v.width === 480 ? v : null;
    }, 'the default geometry');
    assert.equal(g.height, 880);
    const { code } = await quitWithKeyboard(shell);
    assert.equal(code, 0);
  } finally {
    await shell.stop();
  }
}

test("a state file that is a link or too large is not read; the link's target and the large file stay as they were", async () => {
  const notes = path.join(tree.root, 'notes.txt');
  fs.writeFileSync(notes, "the user's own text");
  fs.rmSync(stateFile, { force: true });
  fs.symlinkSync(notes, stateFile);
  await quitFromDefaultWindow();
  assert.equal(fs.readFileSync(notes, 'utf8'), "the user's own text");
  assert.equal(fs.lstatSync(stateFile).isFile(), true, 'a file of its own in place of the link');
  assert.equal(JSON.parse(fs.readFileSync(stateFile, 'utf8')).main.width, 480);

  const record = { width: 600, height: 700, x: 40, y: 30, prev_x: 0, prev_y: 0, maximized: false, visible: true, decorated: false, fullscreen: false };
  const large = JSON.stringify({ main: record }) + ' '.repeat(8 * 1024 * 1024);
  fs.writeFileSync(stateFile, large);
  await quitFromDefaultWindow();
  assert.equal(fs.readFileSync(`${stateFile}.corrupt`, 'utf8'), large, 'kept beside the new file');
  assert.equal(JSON.parse(fs.readFileSync(stateFile, 'utf8')).main.width, 480);
});

test('a truncated state file gives the default window and is replaced by a whole one', async () => {
  fs.writeFileSync(stateFile, '{"main": {"width": 600, "hei');
  const shell = await startShell(FIXTURE_SHELL, [], tree);
  try {
    const g = await waitFor(async () => {
      const v = await geometry(shell);
      return v.width === 480 ? v : null;
    }, 'the default geometry');
    assert.equal(g.height, 880);
    const { code } = await quitWithKeyboard(shell);
    assert.equal(code, 0);
  } finally {
    await shell.stop();
  }
  assert.equal(JSON.parse(fs.readFileSync(stateFile, 'utf8')).main.width, 480);
  assert.equal(fs.readFileSync(`${stateFile}.corrupt`, 'utf8'), '{"main": {"width": 600, "hei');
});

test('a position saved on a screen that is gone opens on the screen there is', async () => {
  const record = { width: 500, height: 800, x: 5000, y: 4000, prev_x: 0, prev_y: 0, maximized: false, visible: true, decorated: false, fullscreen: false };
  fs.writeFileSync(stateFile, JSON.stringify({ main: record }));
  const shell = await startShell(FIXTURE_SHELL, [], tree);
  try {
    const screen = await shell.page.evaluate(() => ({ w: screen.availWidth, h: screen.availHeight }));
    const g = await waitFor(async () => {
      const v = await geometry(shell);
      return v.width === 500 ? v : null;
    }, 'the restored size');
    const outer = { w: g.width + 2 * g.border, h: g.height + 2 * g.border };
    // Clamped into the one screen: its right and bottom edges, keeping the size.
    assert.deepEqual({ x: g.x, y: g.y, h: g.height }, { x: screen.w - outer.w, y: screen.h - outer.h, h: 800 });
  } finally {
    await shell.stop();
  }
});

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} quits in order: the window state and the page's storage are written`, async () => {
    const shell = await startShell(FIXTURE_SHELL, [], tree);
    const mark = `${signal}-${Date.now()}`;
    try {
      await waitFor(async () => {
        const id = windowId(shell.child.pid);
        const { border } = await geometry(shell);
        xdotool('windowsize', id, String(520 + 2 * border), String(760 + 2 * border));
        const g = await geometry(shell);
        return g.width === 520 && g.height === 760;
      }, 'the resize to arrive');
      // the web profile holds fresh page storage in memory for a while before writing it
      await shell.page.evaluate((m) => localStorage.setItem('orderly-quit', m), mark);
      shell.child.kill(signal);
      const { code, signal: killedBy } = await shell.exited;
      assert.deepEqual({ code, killedBy }, { code: 0, killedBy: null });
    } finally {
      await shell.stop();
    }
    assert.equal(JSON.parse(fs.readFileSync(stateFile, 'utf8')).main.width, 520);

    const next = await startShell(FIXTURE_SHELL, [], tree);
    try {
      assert.equal(await next.page.evaluate(() => localStorage.getItem('orderly-quit')), mark);
    } finally {
      await next.stop();
    }
  });
}
