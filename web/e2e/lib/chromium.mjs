// Debian's Chromium, headless, with a fresh profile per launch and fake media devices.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const CHROMIUM_BIN = process.env.ORVIK_CHROMIUM_BIN || '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  // Tests run in a network namespace with only loopback, which WebRTC skips unless told otherwise.
  '--allow-loopback-in-peer-connection',
];

function freshProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'orvik-chromium-'));
}

function removeDir(dir) {
  try {
    fs.rmSync(dir, { recursive: true, force: true });
  } catch {
    // best effort
  }
}

/**
 * Playwright (playwright-core) over Debian's Chromium: answers {context, close}. The profile is a
 * persistent one in a fresh directory, so web storage behaves as in a real run.
 */
export async function launchPlaywright({ args = [], viewport = { width: 480, height: 880 }, colorScheme } = {}) {
  const { chromium } = await import('playwright-core');
  const dir = freshProfile();
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: CHROMIUM_BIN,
    headless: true,
    args: [...CHROMIUM_ARGS.filter((a) => a !== '--headless'), ...args],
    viewport,
    colorScheme,
  });
  return {
    context,
    close: async () => {
      await context.close().catch(() => undefined);
      removeDir(dir);
    },
  };
}

/** puppeteer-core over Debian's Chromium: answers {browser, close}. */
export async function launchPuppeteer({ args = [], width = 480, height = 880 } = {}) {
  const puppeteer = (await import('puppeteer-core')).default;
  const dir = freshProfile();
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM_BIN,
    headless: true,
    userDataDir: dir,
    args: [...CHROMIUM_ARGS.filter((a) => a !== '--headless'), `--window-size=${width},${height}`, ...args],
    defaultViewport: { width, height },
  });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => undefined);
      removeDir(dir);
    },
  };
}
