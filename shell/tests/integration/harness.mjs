// Starts the real shell in a private per-user tree under the test session's
// X server, D-Bus and Secret Service, and attaches puppeteer over Qt's
// remote-debugging port.
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const require = createRequire(path.join(process.env.NODE_PATH ?? '', 'noop.js'));
const puppeteer = require('puppeteer-core');

export const FIXTURE_SHELL = process.env.ORVIK_SHELL;
export const REAL_SHELL = process.env.ORVIK_SHELL_REAL;

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

export async function waitFor(fn, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

// A per-user tree: home, data, config and a user-only runtime directory, plus a
// default browser that records the addresses it is asked to open.
export function makeUserTree() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-shell-it-'));
  const dirs = Object.fromEntries(['home', 'data', 'config', 'run'].map((d) => [d, path.join(root, d)]));
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  fs.chmodSync(dirs.run, 0o700);
  const opened = path.join(root, 'opened.txt');
  const browser = path.join(root, 'record-browser');
  fs.writeFileSync(browser, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${opened}'; done\n`, { mode: 0o755 });
  // The system's opener first on the path: every address it is asked for is noted, then
  // handed to the real one.
  const bin = path.join(root, 'bin');
  const openerCalls = path.join(root, 'xdg-open.txt');
  const realOpener = spawnSync('sh', ['-c', 'command -v xdg-open'], { encoding: 'utf8' }).stdout.trim();
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'xdg-open'),
    `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openerCalls}'\n${realOpener ? `exec '${realOpener}' "$@"` : 'exit 3'}\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(dirs.data, 'applications'), { recursive: true });
  fs.writeFileSync(path.join(dirs.data, 'applications', 'record-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  fs.writeFileSync(path.join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=record-browser.desktop\nx-scheme-handler/https=record-browser.desktop\n');
  return {
    root,
    ...dirs,
    opened,
    appData: path.join(dirs.data, 'com.korvanet.orvik'),
    openedUrls: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    openerCalls: () => (fs.existsSync(openerCalls) ? fs.readFileSync(openerCalls, 'utf8').split('\n').filter(Boolean) : []),
    env: {
      HOME: dirs.home,
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      XDG_RUNTIME_DIR: dirs.run,
      BROWSER: browser,
      PATH: `${bin}:${process.env.PATH}`,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
    },
    remove: () => fs.rmSync(root, { recursive: true, force: true }),
  };
}

// `env` adds to the tree's environment; a variable given as undefined is removed.
export function runOnce(binary, args, tree, { timeoutMs = 30000, env = {} } = {}) {
  const started = Date.now();
  const merged = { ...process.env, ...tree.env, ...env };
  for (const [k, v] of Object.entries(merged)) if (v === undefined) delete merged[k];
  const r = spawnSync(binary, args, { env: merged, timeout: timeoutMs, encoding: 'utf8' });
  return { status: r.status, signal: r.signal, stderr: r.stderr, ms: Date.now() - started };
}

export async function startShell(binary, args, tree) {
  const port = await freePort();
  const child = spawn(binary, args, {
    env: { ...process.env, ...tree.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const browser = await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`shell exited early: ${stderr}`);
    const res = await fetch(`http://127.0.0.1:${port}/json/list`);
    const list = await res.json();
    if (!list.some((t) => t.url.startsWith('orvik://localhost'))) return null;
    return puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  }, 'the shell page');
  const page = await waitFor(async () => {
    const pages = await browser.pages();
    return pages.find((p) => p.url().startsWith('orvik://localhost'));
  }, 'the page target');
  const shell = {
    child,
    browser,
    page,
    exited,
    stderr: () => stderr,
    invoke: (cmd, args) =>
      shell.page.evaluate(async (c, a) => {
        try {
          return { ok: true, value: await window.__ORVIK__.invoke(c, a) };
        } catch (e) {
          return { ok: false, error: e };
        }
      }, cmd, args),
    // puppeteer loses track of a page once it opens a popup that the shell
    // never shows; a fresh connection sees the real state.
    async reconnect() {
      shell.browser.disconnect();
      shell.browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
      shell.page = (await shell.browser.pages()).find((p) => p.url().startsWith('orvik://localhost'));
    },
    async stop() {
      shell.browser.disconnect();
      if (child.exitCode === null) child.kill('SIGKILL');
      await exited;
    },
  };
  return shell;
}

export function windowId(pid) {
  const r = spawnSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid), '--name', '^Orvik Phone$'], { encoding: 'utf8', timeout: 10000 });
  const ids = r.stdout.trim().split('\n').filter(Boolean);
  if (ids.length === 0) throw new Error(`no window of ${pid}: ${r.stderr}`);
  return ids[ids.length - 1];
}

export function xdotool(...args) {
  const r = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 10000 });
  if (r.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}
