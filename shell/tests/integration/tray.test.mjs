// The menu-bar icon, docked in a freedesktop system tray (trayer) on this
// suite's own X server and driven with real pointer input.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor, xdotool } from './harness.mjs';

const TRAY_HEIGHT = 32;

let tray;
let tree;
let shell;

function geometry(id) {
  const out = xdotool('getwindowgeometry', '--shell', id);
  const v = Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')));
  return { id, x: +v.X, y: +v.Y, width: +v.WIDTH, height: +v.HEIGHT };
}

// The shell's mapped X windows: the main window, the docked icon and, while it
// is open, the menu.
function shellWindows(pid) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), ''], { encoding: 'utf8', timeout: 10000 });
  const ids = r.stdout.trim().split('\n').filter(Boolean);
  const all = ids.flatMap((id) => {
    try {
      return [geometry(id)];
    } catch {
      return []; // unmapped in the meantime
    }
  });
  return {
    main: all.find((w) => w.width >= 380),
    icon: all.find((w) => w.height <= TRAY_HEIGHT && w.width <= TRAY_HEIGHT && w.width >= 8),
    menus: all.filter((w) => w.width < 380 && w.width > TRAY_HEIGHT),
  };
}

// The menu's visible text, read off its pixels.
function menuText(menu) {
  const png = path.join(tree.root, 'menu.png');
  const big = path.join(tree.root, 'menu-4x.png');
  for (const [cmd, ...args] of [['import', '-window', menu.id, png], ['convert', png, '-scale', '400%', '-colorspace', 'Gray', big]]) {
    const r = spawnSync(cmd, args, { encoding: 'utf8', timeout: 60000 });
    assert.equal(r.status, 0, `${cmd}: ${r.stderr}`);
  }
  // OCR is slow on a loaded machine; the limit only guards against a hung process.
  const ocr = spawnSync('tesseract', [big, '-'], { encoding: 'utf8', timeout: 120000 });
  assert.equal(ocr.status, 0, ocr.stderr);
  return ocr.stdout.split('\n').map((l) => l.trim()).filter(Boolean);
}

const visible = async () => (await shell.invoke('plugin:window|is_visible')).value;
const focused = async () => (await shell.invoke('plugin:window|is_focused')).value;

async function hide() {
  await shell.invoke('plugin:window|close');
  await waitFor(async () => (await visible()) === false, 'the hidden window');
}

function clickIcon(button) {
  const icon = waitForSync(() => shellWindows(shell.child.pid).icon, 'the docked icon');
  xdotool('mousemove', String(icon.x + Math.floor(icon.width / 2)), String(icon.y + Math.floor(icon.height / 2)), 'click', String(button));
}

// Generous: the tray host and the icon come up slowly on a loaded two-core machine.
function waitForSync(fn, what) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const v = fn();
    if (v) return v;
    spawnSync('sleep', ['0.1']);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A click on a loaded machine can land before the icon takes input: click again
// while no menu has come up, rather than failing on one lost click.
async function openMenu() {
  for (let attempt = 1; ; attempt++) {
    clickIcon(3);
    try {
      return await waitFor(() => shellWindows(shell.child.pid).menus[0], 'the menu', 5000);
    } catch (e) {
      if (attempt === 4) throw e;
    }
  }
}

// The menu holds two rows of equal height: the upper and lower quarter hit them.
function clickMenuRow(menu, row) {
  const y = menu.y + Math.floor((menu.height * (2 * row + 1)) / 4);
  xdotool('mousemove', String(menu.x + Math.floor(menu.width / 2)), String(y), 'click', '1');
}

before(async () => {
  tray = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', String(TRAY_HEIGHT), '--transparent', 'false'], { stdio: 'ignore' });
  waitForSync(() => spawnSync('xdotool', ['search', '--onlyvisible', '--class', 'trayer'], { encoding: 'utf8' }).stdout.trim(), 'the tray host');
  tree = makeUserTree();
  shell = await startShell(FIXTURE_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
});

after(async () => {
  await shell?.stop();
  tray?.kill();
  tree?.remove();
});

test('the icon docks in the tray', async () => {
  const icon = await waitFor(() => shellWindows(shell.child.pid).icon, 'the docked icon');
  assert.ok(icon.y < TRAY_HEIGHT, `the icon sits in the tray at the top edge: ${JSON.stringify(icon)}`);
});

test('a left click shows the hidden window with focus and opens no menu', async () => {
  await hide();
  clickIcon(1);
  await waitFor(async () => (await visible()) && (await focused()), 'the shown, focused window');
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(shellWindows(shell.child.pid).menus, []);
});

test('a right click opens the menu; "Open Orvik Phone" shows the window', async () => {
  await hide();
  const menu = await openMenu();
  assert.deepEqual(menuText(menu), ['Open Orvik Phone', 'Quit']);
  assert.equal(await visible(), false, 'opening the menu alone shows nothing');
  clickMenuRow(menu, 0);
  await waitFor(async () => (await visible()) && (await focused()), 'the shown, focused window');
  await waitFor(() => shellWindows(shell.child.pid).menus.length === 0, 'the menu to close');
});

test('"Quit" ends the program with status 0 and writes the window state', async () => {
  const stateFile = path.join(tree.appData, '.window-state.json');
  fs.rmSync(stateFile, { force: true });
  const menu = await openMenu();
  clickMenuRow(menu, 1);
  const ended = await Promise.race([shell.exited, new Promise((r) => setTimeout(() => r(null), 15000))]);
  assert.deepEqual(ended, { code: 0, signal: null }, shell.stderr());
  const saved = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  assert.equal(saved.main.width, 480);
  assert.equal(saved.main.visible, true);
});
