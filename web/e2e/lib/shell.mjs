// Starts the real shell (ORVIK_SHELL_BIN, default build/shell/orvik-phone) with its own HOME and
// XDG directories and the web view's remote-debugging port, and attaches puppeteer-core to it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { freePort } from './ports.mjs';
import { WEB_DIR } from './serve.mjs';

export const APP_ORIGIN = 'orvik://localhost';

export function shellBinary() {
  return process.env.ORVIK_SHELL_BIN || path.resolve(WEB_DIR, '..', 'build', 'shell', 'orvik-phone');
}

/** A reason to skip shell tests, or null when the shell can be started. */
export function shellSkipReason() {
  const bin = shellBinary();
  if (!fs.existsSync(bin)) return `shell binary not built yet (${bin}); shell end-to-end tests skipped`;
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) return 'no display (run under xvfb-run); shell end-to-end tests skipped';
  return null;
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

async function waitFor(fn, { timeout = 30000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let lastError;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      lastError = e;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

/** Per-run directories that keep the shell's state away from the real user's. */
export function makeShellHome() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-shell-'));
  const dirs = {
    root,
    HOME: path.join(root, 'home'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_STATE_HOME: path.join(root, 'state'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
  };
  for (const [k, d] of Object.entries(dirs)) if (k !== 'root') fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  // The local CA lives in the real user's NSS database; share it so the web view trusts the stack.
  const realNss = path.join(os.homedir(), '.pki', 'nssdb');
  if (fs.existsSync(realNss)) {
    fs.mkdirSync(path.join(dirs.HOME, '.pki'), { recursive: true });
    fs.cpSync(realNss, path.join(dirs.HOME, '.pki', 'nssdb'), { recursive: true });
  }
  return dirs;
}

// The test session has no sound card: without a fake capture device every getUserMedia (so every
// call) fails with NotFoundError. The permission prompt stays real: the shell itself grants it.
// Tests run in a network namespace with only loopback, which WebRTC skips unless told otherwise.
const MEDIA_FLAGS = '--use-fake-device-for-media-stream --allow-loopback-in-peer-connection';

function shellEnv(home, port, extra, chromiumFlags = []) {
  const { root, ...vars } = home;
  const flags = [process.env.QTWEBENGINE_CHROMIUM_FLAGS, MEDIA_FLAGS, ...chromiumFlags].filter(Boolean).join(' ');
  return {
    ...process.env,
    ...vars,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: flags,
    ...extra,
  };
}

/** The desktop entry's program for links, built beside the shell. */
export function linkHandlerBinary() {
  return path.join(path.dirname(shellBinary()), 'orvik-phone-link');
}

/** Runs the binary (the shell's, or `bin`) once more with the same environment (a second start); resolves with its exit. */
export function runSecondInstance(shell, args, { bin = shellBinary() } = {}) {
  return new Promise((resolve) => {
    const child = spawn(bin, args, { env: shell.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, output: out });
    });
  });
}

// What the front end keeps in the system keychain. The keychain is the test session's, shared by
// every shell of the run, not part of a shell's home.
export const KEYCHAIN_KEYS = ['orvik_jwt_token', 'orvik_refresh_token'];

/** Deletes the front end's keychain entries through the bridge of a running shell. */
export async function forgetKeychain(page) {
  await Promise.race([
    page.evaluate(
      (keys) => Promise.all(keys.map((key) => window.__ORVIK__.invoke('secret_delete', { key }).catch(() => undefined))),
      KEYCHAIN_KEYS,
    ),
    new Promise((r) => setTimeout(r, 5000).unref()),
  ]).catch(() => undefined);
}

/**
 * Starts the shell and attaches: answers {browser, page, child, env, home, output(), stop()}.
 * page is the main window's page once it shows the app origin. chromiumFlags are added to the web
 * engine's (a fake microphone's file, say).
 */
export async function startShell({
  args = [],
  env = {},
  chromiumFlags = [],
  home = makeShellHome(),
  timeout = 45000,
  bin = shellBinary(),
} = {}) {
  const puppeteer = (await import('puppeteer-core')).default;
  const port = await freePort();
  const fullEnv = shellEnv(home, port, env, chromiumFlags);
  const child = spawn(bin, args, { env: fullEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  let exited = null;
  child.on('exit', (code, signal) => (exited = { code, signal }));

  const stop = async () => {
    // The home goes away below, so the keychain entries must go too, or the next test's fresh
    // shell starts signed in as this one's user.
    if (shell.page && exited === null) await forgetKeychain(shell.page);
    try {
      await shell.browser?.disconnect();
    } catch {
      // already gone
    }
    if (exited === null) {
      child.kill('SIGTERM');
      const end = Date.now() + 5000;
      while (exited === null && Date.now() < end) await sleep(50);
      if (exited === null) child.kill('SIGKILL');
    }
    fs.rmSync(home.root, { recursive: true, force: true });
  };

  const shell = { child, env: fullEnv, home, port, output: () => output, stop, browser: null, page: null };
  try {
    await waitFor(
      async () => {
        if (exited) throw new Error(`shell exited early (${JSON.stringify(exited)}): ${output.slice(-2000)}`);
        const r = await fetch(`http://127.0.0.1:${port}/json/version`);
        return r.ok;
      },
      { timeout, what: 'the web view debugging port' },
    );
    shell.browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    shell.page = await waitFor(
      async () => {
        const pages = await shell.browser.pages();
        return pages.find((p) => p.url().startsWith(APP_ORIGIN)) || null;
      },
      { timeout, what: 'the main window page' },
    );
    return shell;
  } catch (e) {
    await stop();
    throw e;
  }
}

export { waitFor, sleep };

/** Stops the shell but keeps its home, so the next start is a restart of the same installation. */
export async function quitShell(s) {
  await s.browser?.disconnect().catch(() => undefined);
  s.child.kill('SIGTERM');
  await waitFor(() => s.child.exitCode !== null || s.child.signalCode !== null, { what: 'the shell to exit' });
}

/** The end of a file's shell: the keychain outlives it, so it is left empty for the next test's shell. */
export async function quitShellForgettingKeychain(s) {
  if (!s) return;
  if (s.child.exitCode === null && s.child.signalCode === null) await forgetKeychain(s.page);
  await quitShell(s).catch(() => undefined);
}

/**
 * Starts the stand-in notification server on the session bus (needs DBUS_SESSION_BUS_ADDRESS);
 * answers {notifications, stop} where notifications fills with {app, summary, body, actions}.
 */
export async function startNotificationServer() {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), 'fake-notifications.py');
  const child = spawn('/usr/bin/python3', [script], { stdio: ['ignore', 'pipe', 'pipe'] });
  const notifications = [];
  let buffer = '';
  let errors = '';
  let ready = false;
  child.stderr.on('data', (d) => (errors += d));
  child.stdout.on('data', (d) => {
    buffer += d;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      if (line === 'ready') ready = true;
      else if (line) notifications.push(JSON.parse(line));
    }
  });
  await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`notification server exited: ${errors}`);
      return ready;
    },
    { timeout: 10000, what: 'the notification server' },
  );
  return { notifications, stop: () => child.kill() };
}
