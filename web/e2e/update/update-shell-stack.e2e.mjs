// Updating the real shell from the local stack's update host: archives that are badly signed,
// truncated, offered over plain http, older or the same version leave the program untouched; a
// newer signed build is offered by the title bar's strip, downloaded, verified, put in place of the
// executable (keeping its mode) and relaunched, and the new process answers with its new version.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { APP_ORIGIN, makeShellHome, shellBinary, shellSkipReason, startShell } from '../lib/shell.mjs';
import { clickText, control, waitFor, waitForText } from '../session/support.mjs';

const NEXT_BIN = process.env.ORVIK_SHELL_NEXT_BIN;
const skip = shellSkipReason() ?? (NEXT_BIN && fs.existsSync(NEXT_BIN) ? null : 'the newer test build is not built');
const build = JSON.parse(fs.readFileSync(new URL('../../../config/build.json', import.meta.url), 'utf8'));
const [maj, min, patch] = build.version.split('.').map(Number);
const NEXT = `${maj}.${min}.${patch + 1}`;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-update-'));
const installed = path.join(dir, 'orvik-phone');
const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
let shell = null;
let originalSha = null;

const offer = (body) => control('POST', 'updater', body);
const invoke = (cmd, args) =>
  shell.page.evaluate(
    (c, a) =>
      window.__ORVIK__.invoke(c, a).then(
        (value) => ({ value }),
        (error) => ({ error: String(error) }),
      ),
    cmd,
    args ?? {},
  );

async function checkAndDownload() {
  const found = await invoke('plugin:updater|check');
  if (found.error || !found.value) return { found };
  return { found, downloaded: await invoke('plugin:updater|download', { rid: found.value.rid }) };
}

before(async () => {
  if (skip) return;
  fs.copyFileSync(shellBinary(), installed);
  fs.chmodSync(installed, 0o751);
  originalSha = sha(installed);
  await control('POST', 'reset');
  // At start the host offers the newer build signed by a key the program does not know.
  await offer({ version: NEXT, program: NEXT_BIN, signer: 'other' });
  shell = await startShell({ bin: installed, home: makeShellHome() });
});

after(async () => {
  await shell?.stop().catch(() => undefined);
  await control('POST', 'reset').catch(() => undefined);
  fs.rmSync(dir, { recursive: true, force: true });
});

describe('automatic update in the shell', { skip: skip ?? false }, () => {
  it('refuses archives it cannot trust and leaves the program as it was', async () => {
    const bad = await checkAndDownload();
    assert.equal(bad.found.value?.version, NEXT, JSON.stringify(bad.found));
    assert.match(bad.downloaded.error, /the update's signature is invalid: the signature is by another key/);
    // Bytes or ids the page makes up are never installed.
    assert.match(
      (await invoke('plugin:updater|install', { rid: bad.found.value.rid, bytes: [1, 2, 3] })).error,
      /has not been downloaded and verified/,
    );
    assert.match((await invoke('plugin:updater|install', { rid: 999 })).error, /no such update/);

    // A manifest past the updater's cap is refused unread, whatever it offers.
    await offer({ signer: 'dev', notes: 'n'.repeat(2 * 1024 * 1024) });
    assert.deepEqual(await invoke('plugin:updater|check'), { error: 'the update manifest is too large (over 256 KiB)' });
    await offer({ notes: 'Fixes and improvements.' });
    assert.equal((await invoke('plugin:updater|check')).value?.version, NEXT, 'a manifest within the cap is read');

    await offer({ signer: 'dev', truncate: true });
    const truncated = await checkAndDownload();
    assert.ok(truncated.downloaded.error, 'a truncated download is refused');

    await offer({ truncate: false, plainHttp: true });
    assert.match((await checkAndDownload()).found.error, /the update's address is not https/);

    for (const version of [build.version, `${maj}.${min}.${Math.max(0, patch - 1)}`]) {
      await offer({ version, plainHttp: false, program: null });
      assert.deepEqual((await checkAndDownload()).found, { value: null }, `${version} is not an update`);
    }
    await offer({ available: false });
    assert.match((await checkAndDownload()).found.error, /the update host answered 503/);

    assert.equal(sha(installed), originalSha);
    assert.equal(await shell.page.$('[data-testid="desktop-update-banner"]'), null, 'no strip for a refused update');
  });

  it('offers a newer signed build, installs it over the executable and relaunches into it', async () => {
    await offer({ available: true, version: NEXT, program: NEXT_BIN, signer: 'dev' });
    // The strip checks again when the window gains focus.
    await shell.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await waitForText(shell.page, `Updating Orvik to v${NEXT} — restarting in`, 60000);
    const disconnected = new Promise((resolve) => shell.browser.once('disconnected', resolve));
    await clickText(shell.page, 'Restart now');
    // The program ends its event loop (writing its state) and executes the new file in its place.
    await disconnected;
    shell.page = null; // that page is gone with the old program image
    await waitFor(() => fs.readdirSync(dir).every((f) => !f.startsWith('.orvik-phone')) && sha(installed) === sha(NEXT_BIN), {
      what: 'the new program in place',
    });
    assert.equal(fs.statSync(installed).mode & 0o7777, 0o751, 'with the old file mode');
    assert.ok(
      fs.readdirSync(shell.home.root, { recursive: true }).some((f) => String(f).endsWith('.window-state.json')),
      'the window state was written before the relaunch',
    );

    const debugging = `http://127.0.0.1:${shell.port}`;
    await waitFor(
      () =>
        fetch(`${debugging}/json/version`, { signal: AbortSignal.timeout(2000) }).then(
          (r) => r.ok,
          () => false,
        ),
      {
        timeout: 45000,
        what: 'the relaunched program',
      },
    );
    const puppeteer = (await import('puppeteer-core')).default;
    const browser = await puppeteer.connect({ browserURL: debugging, defaultViewport: null });
    try {
      const page = await waitFor(async () => (await browser.pages()).find((p) => p.url().startsWith(APP_ORIGIN)) ?? null, {
        timeout: 30000,
        what: 'the relaunched main window',
      });
      const version = await waitFor(() => page.evaluate(() => window.__ORVIK__?.invoke('plugin:app|version')).catch(() => null), {
        what: 'the version through the bridge',
      });
      assert.equal(version, NEXT);
      assert.equal(shell.child.exitCode, null, 'the same process runs on');
      assert.equal(fs.readlinkSync(`/proc/${shell.child.pid}/exe`), installed, 'now running the installed file');
    } finally {
      await browser.disconnect().catch(() => undefined);
    }
  });
});
