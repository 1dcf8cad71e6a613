import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { createRequire } from 'node:module';
import { FIXTURE_SHELL, freePort, makeUserTree, runOnce, startShell, waitFor, xdotool } from './harness.mjs';

const puppeteer = createRequire(path.join(process.env.NODE_PATH ?? '', 'noop.js'))('puppeteer-core');

let tree;
let shell;
const NO_DISPLAY = { DISPLAY: undefined, WAYLAND_DISPLAY: undefined };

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

// The desktop entry's program: passes a link to the running instance, else becomes the program.
const LINK_HANDLER = process.env.ORVIK_LINK_HANDLER;

test('the link handler passes a link to the running instance and exits 0', { skip: !LINK_HANDLER && 'no link handler built' }, async () => {
  await shell.invoke('plugin:window|close');
  await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === false, 'hidden window');
  const eventsBefore = await shell.page.evaluate(() => window.__fixture.events.length);
  const r = runOnce(LINK_HANDLER, ['sips:1003@acme.test'], tree, { env: NO_DISPLAY });
  assert.deepEqual({ status: r.status, signal: r.signal }, { status: 0, signal: null }, r.stderr);
  await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === true, 'shown window');
  await waitFor(async () => (await shell.invoke('take_pending_dial_link')).value === 'sips:1003@acme.test', 'the passed link');
  assert.equal(await shell.page.evaluate(() => window.__fixture.events.length), eventsBefore + 1);
});

test('with nothing running, the link handler becomes the program beside it, arguments whole', { skip: !LINK_HANDLER && 'no link handler built' }, () => {
  const fresh = makeUserTree();
  try {
    // a stand-in program that notes how it was started
    const dir = path.join(fresh.root, 'install');
    fs.mkdirSync(dir);
    const handler = path.join(dir, 'orvik-phone-link');
    fs.copyFileSync(LINK_HANDLER, handler);
    fs.chmodSync(handler, 0o755);
    const noted = path.join(fresh.root, 'started.txt');
    fs.writeFileSync(path.join(dir, 'orvik-phone'), `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > '${noted}'\nexit 7\n`, { mode: 0o755 });
    const r = runOnce(handler, ['tel:+1 (555) 010-2000', '--x'], fresh);
    assert.equal(r.status, 7, r.stderr);
    assert.deepEqual(fs.readFileSync(noted, 'utf8').split('\n').slice(0, 3), [path.join(dir, 'orvik-phone'), 'tel:+1 (555) 010-2000', '--x']);
    // without the program beside it, it says so
    fs.rmSync(path.join(dir, 'orvik-phone'));
    const missing = runOnce(handler, ['tel:1'], fresh);
    assert.equal(missing.status, 101);
    assert.match(missing.stderr, /Orvik Phone cannot start: orvik-phone is not installed beside/);
  } finally {
    fresh.remove();
  }
});

// Runs a command as another user (nobody) with a throwaway home and the first
// instance's runtime directory; `bypass` keeps CAP_DAC_OVERRIDE so file
// permissions cannot stop it and only the peer-credential check is left.
const OTHER_UID = 65534;
const OTHER_NAME = spawnSync('getent', ['passwd', String(OTHER_UID)], { encoding: 'utf8' }).stdout.split(':')[0];
const otherHomes = [];
after(() => otherHomes.forEach((h) => fs.rmSync(h, { recursive: true, force: true })));

function asOtherUser(argv, { bypass = false } = {}) {
  // Outside the first user's tree, which is closed to others.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-other-user-'));
  otherHomes.push(home);
  fs.mkdirSync(path.join(home, 'tmp'));
  const xauth = path.join(home, 'xauth');
  if (process.env.XAUTHORITY) fs.copyFileSync(process.env.XAUTHORITY, xauth);
  spawnSync('chown', ['-R', `${OTHER_UID}:${OTHER_UID}`, home]);
  const caps = bypass ? ['--inh-caps=+dac_override', '--ambient-caps=+dac_override'] : [];
  const env = { PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, XAUTHORITY: xauth, HOME: home, TMPDIR: path.join(home, 'tmp'), XDG_RUNTIME_DIR: tree.run, QTWEBENGINE_DISABLE_SANDBOX: '1' };
  const child = spawn('setpriv', [`--reuid=${OTHER_UID}`, `--regid=${OTHER_UID}`, '--clear-groups', ...caps, ...argv], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.home = home;
  return child;
}

function collect(child) {
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { out += d; });
  return new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, out })));
}

// Sends one well-formed second-start message and reports what came back.
const CLIENT = `
const s = require('net').connect(process.argv[1]);
const body = JSON.stringify({ args: ['orvik-phone', 'tel:+15550100999'], cwd: '/' });
let answer = '';
s.on('connect', () => s.write(body.length + '\\n' + body));
s.on('data', (d) => { answer += d; });
// A hang-up may surface as EPIPE or ECONNRESET; the answer is what counts then.
s.on('error', (e) => {
  if (e.syscall !== 'connect') return;
  console.log(JSON.stringify({ error: e.code }));
  process.exit(0);
});
s.on('close', () => { console.log(JSON.stringify({ answer })); process.exit(0); });
`;

test('a start from another user never reaches the running instance', { skip: process.getuid() !== 0 && 'needs root to switch users' }, async () => {
  await shell.invoke('plugin:window|close');
  await waitFor(async () => (await shell.invoke('plugin:window|is_visible')).value === false, 'hidden window');
  const eventsBefore = await shell.page.evaluate(() => window.__fixture.events.length);
  const socket = path.join(tree.run, 'com.korvanet.orvik.instance');
  assert.equal(fs.statSync(socket).mode & 0o077, 0, 'the socket is for its owner only');

  // Without the capability the socket cannot even be opened; with it, the
  // instance sees a foreign uid and hangs up without taking the message.
  for (const [bypass, expected] of [[false, { error: 'EACCES' }], [true, { answer: '' }]]) {
    const r = await collect(asOtherUser([process.execPath, '-e', CLIENT, socket], { bypass }));
    assert.deepEqual(JSON.parse(r.out.trim().split('\n').pop()), expected, r.out);
  }

  // The real program started by the other user: Qt will not use a runtime
  // directory that user does not own, so the start becomes that user's own
  // instance (its socket appears in its fallback directory) and hands nothing over.
  const other = asOtherUser([FIXTURE_SHELL, 'tel:+15550100998']);
  const otherEnd = collect(other);
  const ownSocket = path.join(other.home, 'tmp', `runtime-${OTHER_NAME}`, 'com.korvanet.orvik.instance');
  try {
    await waitFor(() => other.exitCode !== null || fs.existsSync(ownSocket), "the other user's own instance");
  } finally {
    if (other.exitCode === null) other.kill('SIGKILL');
  }
  const { code, signal, out } = await otherEnd;
  assert.ok(code === null && signal === 'SIGKILL', `the other user's start ended by itself (${code}, ${signal}): ${out}`);

  assert.equal(shell.child.exitCode, null, 'the first instance keeps running');
  assert.equal((await shell.invoke('plugin:window|is_visible')).value, false);
  assert.equal(await shell.page.evaluate(() => window.__fixture.events.length), eventsBefore);
  assert.deepEqual(await shell.invoke('take_pending_dial_link'), { ok: true, value: null });

  // The guard still serves its own user.
  assert.equal(runOnce(FIXTURE_SHELL, ['tel:+15550100997'], tree).status, 0);
  await waitFor(async () => (await shell.invoke('take_pending_dial_link')).value === 'tel:+15550100997', "the own user's link");
});

test('a second start without a display hands its link over and exits 0', async () => {
  const eventsBefore = await shell.page.evaluate(() => window.__fixture.events.length);
  const second = runOnce(FIXTURE_SHELL, ['tel:+15550100444'], tree, { env: NO_DISPLAY });
  assert.deepEqual({ status: second.status, signal: second.signal }, { status: 0, signal: null }, second.stderr);
  await waitFor(async () => (await shell.invoke('take_pending_dial_link')).value === 'tel:+15550100444', 'the handed-over link');
  assert.equal(await shell.page.evaluate(() => window.__fixture.events.length), eventsBefore + 1);
});

test('a first start that cannot open a display exits 101 and says why', () => {
  const fresh = makeUserTree();
  try {
    const r = runOnce(FIXTURE_SHELL, [], fresh, { env: NO_DISPLAY });
    assert.deepEqual({ status: r.status, signal: r.signal }, { status: 101, signal: null }, r.stderr);
    assert.match(r.stderr, /Orvik Phone cannot start: no display could be opened \(DISPLAY=unset/);
  } finally {
    fresh.remove();
  }
});

// A listener in the guard's place, run by `asUser` (this user unless given).
const LISTENER = `
const fs = require('fs');
const [socket, answer, record] = process.argv.slice(1);
require('net').createServer((c) => {
  c.on('data', (d) => { fs.appendFileSync(record, d); if (answer) c.write(answer); });
}).listen(socket, () => console.log('listening'));
`;

function startListener(t, answer, spawnAs = (argv) => spawn(argv[0], argv.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] })) {
  const record = path.join(t.root, `received-${Math.random()}`);
  fs.writeFileSync(record, '');
  fs.chmodSync(record, 0o666);
  const socket = path.join(t.run, 'com.korvanet.orvik.instance');
  const child = spawnAs([process.execPath, '-e', LISTENER, socket, answer, record]);
  const ready = new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => String(d).includes('listening') && resolve());
    child.on('exit', (code) => reject(new Error(`listener ended with ${code}`)));
  });
  return { child, ready, received: () => fs.readFileSync(record, 'utf8') };
}

// A running instance that has not answered: it holds the lock and listens, and takes the start's
// message but never confirms it, as one does whose main thread is busy, or that is ending slowly.
function silentInstance(t) {
  const lock = path.join(t.run, 'com.korvanet.orvik.instance.lock');
  // flock holds the lock for the listener's life; both go together (one process group).
  return startListener(t, '', (argv) => spawn('flock', [lock, ...argv], { stdio: ['ignore', 'pipe', 'pipe'], detached: true }));
}

// Ends the stand-in and its lock holder together; one already gone is left be.
function endGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch (e) {
    if (e.code !== 'ESRCH') throw e;
  }
}

function startWaiting(t, args, env = {}) {
  const child = spawn(FIXTURE_SHELL, args, { env: { ...process.env, ...t.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  child.err = '';
  child.stderr.on('data', (d) => { child.err += d; });
  child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return child;
}

const shownWindows = (pid) =>
  spawnSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Orvik Phone$'], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);

test('a start the running instance does not answer waits, says so, and runs once that one has ended', async () => {
  const fresh = makeUserTree();
  const old = silentInstance(fresh);
  let start;
  try {
    await old.ready;
    const port = await freePort();
    start = startWaiting(fresh, ['tel:+15550100888'], { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` });
    // After a quiet moment it says that it waits: a line, and a window of its own.
    const waiting = await waitFor(() => shownWindows(start.pid)[0], 'the waiting window', 30000);
    assert.match(start.err, /Orvik Phone is already running but has not answered yet; waiting for it to answer or to end/);
    assert.match(old.received(), /tel:\+15550100888/, 'it handed its start over and waits for the answer');
    assert.equal(start.exitCode, null);
    // The old one ends without ever answering: this start becomes the program, its link kept.
    endGroup(old.child);
    await waitFor(() => !shownWindows(start.pid).includes(waiting) || null, 'the waiting window to go');
    // Its engine listens for the test once the program is under way.
    assert.equal(await waitFor(() => pendingLinkOf(port), 'the new instance', 30000), 'tel:+15550100888');
    assert.equal(start.exitCode, null, start.err);
  } finally {
    endGroup(old.child);
    if (start && start.exitCode === null) start.kill('SIGKILL');
    fresh.remove();
  }
});

test('the waiting start can be told to stop: it ends with the reason', async () => {
  const fresh = makeUserTree();
  const old = silentInstance(fresh);
  try {
    await old.ready;
    const start = startWaiting(fresh, ['tel:+15550100555']);
    const waiting = await waitFor(() => shownWindows(start.pid)[0], 'the waiting window', 30000);
    xdotool('windowfocus', '--sync', waiting);
    xdotool('key', 'Escape');
    assert.deepEqual(await start.ended, { code: 101, signal: null }, start.err);
    assert.match(start.err, /error while building Orvik Desktop: stopped waiting for the running instance, which has not answered/);
  } finally {
    endGroup(old.child);
    fresh.remove();
  }
});

test('a guard socket held by another user gets no arguments', { skip: process.getuid() !== 0 && 'needs root to switch users' }, async () => {
  const fresh = makeUserTree();
  // With CAP_DAC_OVERRIDE the other user can listen inside this user's directory;
  // it would confirm anything it is sent.
  const listener = startListener(fresh, '1', (argv) => spawn('setpriv', [`--reuid=${OTHER_UID}`, `--regid=${OTHER_UID}`, '--clear-groups', '--inh-caps=+dac_override', '--ambient-caps=+dac_override', ...argv], { stdio: ['ignore', 'pipe', 'pipe'] }));
  try {
    await listener.ready;
    const r = runOnce(FIXTURE_SHELL, ['tel:+15550100666'], fresh);
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, /held by another user/);
    assert.equal(listener.received(), '', 'the dial link never left this user');
  } finally {
    listener.child.kill();
    fresh.remove();
  }
});

test('without a runtime directory of its own the guard refuses; nothing listens in the shared temporary directory', { skip: process.getuid() !== 0 && 'needs root to give a directory away' }, () => {
  const fresh = makeUserTree();
  try {
    // Qt refuses a runtime directory of another user and falls back to
    // <tmp>/runtime-<user>, which another user may have made first.
    const tmp = path.join(fresh.root, 'shared-tmp');
    const user = os.userInfo().username;
    fs.mkdirSync(path.join(tmp, `runtime-${user}`), { recursive: true, mode: 0o700 });
    fs.chmodSync(tmp, 0o1777);
    spawnSync('chown', [String(OTHER_UID), fresh.run, path.join(tmp, `runtime-${user}`)]);
    const r = runOnce(FIXTURE_SHELL, ['tel:+15550100777'], fresh, { timeoutMs: 20000, env: { TMPDIR: tmp } });
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, /single-instance guard has no private directory/);
    assert.deepEqual(fs.readdirSync(tmp), [`runtime-${user}`]);
  } finally {
    fresh.remove();
  }
});

// Both starts block opening the same FIFO for reading; opening it for writing releases
// them together. `wait_for_partner` is where the kernel holds such an open.
function heldAtBarrier(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/wchan`, 'utf8') === 'wait_for_partner';
  } catch {
    return false;
  }
}

async function pendingLinkOf(port) {
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  try {
    const page = await waitFor(async () => (await browser.pages()).find((p) => p.url().startsWith('orvik://localhost')), 'the page');
    await waitFor(() => page.evaluate(() => window.__fixture?.ready), 'the fixture page');
    return await page.evaluate(() => window.__ORVIK__.invoke('take_pending_dial_link'));
  } finally {
    browser.disconnect();
  }
}

test('two starts released at the same instant leave one instance, which still takes a tel: link', async () => {
  for (let round = 0; round < 20; round += 1) {
    const t = makeUserTree();
    const barrier = path.join(t.root, 'barrier');
    assert.equal(spawnSync('mkfifo', [barrier]).status, 0);
    const port = await freePort();
    const env = { ...process.env, ...t.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
    const starts = [0, 1].map(() => {
      const child = spawn('sh', ['-c', 'exec 3<"$0"; exec "$@"', barrier, FIXTURE_SHELL], { env, stdio: ['ignore', 'ignore', 'pipe'] });
      child.out = '';
      child.stderr.on('data', (d) => { child.out += d; });
      child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
      return child;
    });
    try {
      await waitFor(() => starts.every((c) => heldAtBarrier(c.pid)), 'both starts at the barrier', 10000).catch(() => {});
      const writer = fs.openSync(barrier, 'w');
      // One ends at once, handing over; the other stays.
      const first = await Promise.race(starts.map((c, i) => c.ended.then((end) => ({ i, end }))));
      assert.deepEqual(first.end, { code: 0, signal: null }, `round ${round}: ${starts[first.i].out}`);
      fs.closeSync(writer);
      const running = starts[1 - first.i];
      const link = `tel:+1555010${String(round).padStart(4, '0')}`;
      await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/json/list`)).ok, 'the instance');
      assert.equal(running.exitCode, null, `round ${round}: the other start ended too: ${running.out}`);
      const third = runOnce(FIXTURE_SHELL, [link], t);
      assert.equal(third.status, 0, `round ${round}: ${third.stderr}`);
      assert.equal(await pendingLinkOf(port), link, `round ${round}`);
      assert.equal(running.exitCode, null);
    } finally {
      for (const c of starts) if (c.exitCode === null) c.kill('SIGKILL');
      await Promise.all(starts.map((c) => c.ended));
      t.remove();
    }
  }
});
