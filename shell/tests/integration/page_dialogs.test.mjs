// The page's alert, confirm and prompt in the real shell, answered with the keyboard on this
// suite's own X server: each is the program's own dialog (its name as title, over its window,
// never the page's address) and gives the page what the user chose.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import { FIXTURE_SHELL, makeUserTree, startShell, waitFor, windowId, xdotool } from './harness.mjs';

let tree;
let shell;
let main;

before(async () => {
  tree = makeUserTree();
  shell = await startShell(FIXTURE_SHELL, [], tree);
  await waitFor(() => shell.page.evaluate(() => window.__fixture?.ready), 'the fixture page');
  main = windowId(shell.child.pid);
  // Where the numbered-options prompt is asked: a conversation's address.
  await shell.page.evaluate(() => history.pushState({}, '', '/sms/%2B15125550123%3A%2B15125550100'));
});

after(async () => {
  await shell?.stop();
  tree?.remove();
});

const visibleWindows = (pid) =>
  spawnSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '.'], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
const titleOf = (id) => xdotool('getwindowname', id).trim();
const transientFor = (id) => (/window id # (0x[0-9a-f]+)/.exec(spawnSync('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' }).stdout) ?? [])[1];
function geometry(id) {
  const out = xdotool('getwindowgeometry', '--shell', id);
  const v = Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')).map(([k, n]) => [k, Number(n)]));
  return { x: v.X, y: v.Y, width: v.WIDTH, height: v.HEIGHT };
}

/** Opens the page's dialog from a timer (the page waits on it), and answers the dialog it shows. */
async function answerDialog([kind, ...args], keys) {
  await shell.page.evaluate((k, a) => {
    window.__dialog = undefined;
    setTimeout(() => { window.__dialog = { value: window[k](...a) ?? 'closed' }; }, 0);
  }, kind, args);
  const dialog = await waitFor(() => visibleWindows(shell.child.pid).find((id) => id !== main), 'the dialog');
  const seen = { title: titleOf(dialog), transientFor: transientFor(dialog), at: geometry(dialog), over: geometry(main) };
  // Every window of the program, the dialog among them, names only the program.
  seen.titles = visibleWindows(shell.child.pid).map(titleOf);
  xdotool('windowfocus', '--sync', dialog);
  for (const k of keys) (k.type ? xdotool('type', '--delay', '50', k.type) : xdotool('key', k));
  const answer = await waitFor(async () => (await shell.page.evaluate(() => window.__dialog)) ?? null, 'the page to get the answer');
  await waitFor(() => !visibleWindows(shell.child.pid).includes(dialog), 'the dialog to close');
  return { ...seen, answer: answer.value };
}

function assertTheProgramsOwn(seen) {
  assert.equal(seen.title, 'Orvik Phone');
  assert.deepEqual(seen.titles, seen.titles.map(() => 'Orvik Phone'), 'no window shows an address');
  assert.equal(Number(seen.transientFor), Number(main), 'the dialog belongs to the main window');
  const { at, over } = seen;
  const centre = { x: at.x + at.width / 2, y: at.y + at.height / 2 };
  assert.ok(centre.x > over.x && centre.x < over.x + over.width && centre.y > over.y && centre.y < over.y + over.height,
    `the dialog ${JSON.stringify(at)} sits over the window ${JSON.stringify(over)}`);
}

test('the numbered-options prompt is the program\'s and returns the number typed', async () => {
  const text = 'Move conversation\n\n1. Open\n2. Closed\n\nEnter a number:';
  const seen = await answerDialog(['prompt', text, ''], [{ type: '2' }, 'Return']);
  assertTheProgramsOwn(seen);
  assert.equal(seen.answer, '2');
  // Escape cancels: the page gets null (here 'closed'), as from a dismissed prompt.
  assert.equal((await answerDialog(['prompt', text, ''], ['Escape'])).answer, 'closed');
});

test('confirm answers OK and Cancel; alert returns once closed', async () => {
  const ok = await answerDialog(['confirm', 'Delete this voicemail?'], ['Return']);
  assertTheProgramsOwn(ok);
  assert.equal(ok.answer, true);
  assert.equal((await answerDialog(['confirm', 'Delete this voicemail?'], ['Escape'])).answer, false);
  const alerted = await answerDialog(['alert', 'Saved <b>Maria</b>'], ['Return']);
  assertTheProgramsOwn(alerted);
  assert.equal(alerted.answer, 'closed');
});
