// The exported build in Debian's Chromium: the signed-out desktop frame at the breakpoints, and
// the theme following the system and the stored mode.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPlaywright } from '../lib/chromium.mjs';
import { ensureExport } from '../lib/export.mjs';
import { serveDist } from '../lib/serve.mjs';

let server;

before(async () => {
  ensureExport();
  server = await serveDist();
});

after(async () => {
  await server?.close();
});

async function openAt(width, { colorScheme = 'dark', storage = {} } = {}) {
  const pw = await launchPlaywright({ viewport: { width, height: 880 }, colorScheme });
  const page = await pw.context.newPage();
  if (Object.keys(storage).length) {
    await page.addInitScript((entries) => {
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
  }
  await page.goto(server.origin + '/');
  // The tree renders once the start gate opens (fonts or 2.5 s).
  await page.waitForFunction(() => document.querySelector('#root')?.childElementCount > 0, null, { timeout: 15000 });
  return { page, close: pw.close };
}

describe('signed-out desktop frame', () => {
  it('is absent below 480 wide', async () => {
    const { page, close } = await openAt(479);
    try {
      // Let the session settle on its route first (the frame would be drawn around it).
      await page.waitForTimeout(1500);
      assert.equal(await page.locator('[data-testid="desktop-frame"]').count(), 0);
    } finally {
      await close();
    }
  });

  it('frames the page at 480 without the mobile-app link', async () => {
    const { page, close } = await openAt(480);
    try {
      await page.locator('[data-testid="desktop-frame"]').waitFor({ timeout: 10000 });
      const frame = page.locator('[data-testid="desktop-frame"]');
      assert.equal(await frame.getByText('KORVANET', { exact: true }).first().isVisible(), true);
      assert.equal(await frame.getByText('Orvik', { exact: true }).first().isVisible(), true);
      assert.equal(await page.getByText('Get the mobile app ›').count(), 0);
      const bg = await page.locator('[data-testid="desktop-frame"]').evaluate((el) => getComputedStyle(el).backgroundColor);
      assert.equal(bg, 'rgb(10, 10, 10)');
    } finally {
      await close();
    }
  });

  it('shows the mobile-app link from 768 wide', async () => {
    const { page, close } = await openAt(768);
    try {
      await page.locator('[data-testid="desktop-frame"]').waitFor({ timeout: 10000 });
      const link = page.getByRole('link', { name: 'Get Orvik for iOS or Android' });
      assert.equal(await link.isVisible(), true);
      assert.equal(await link.textContent(), 'Get the mobile app ›');
    } finally {
      await close();
    }
  });
});

// The screen stack draws every screen on the palette's page colour.
const PAGE_BG = { dark: 'rgb(33, 38, 46)', light: 'rgb(245, 241, 236)', oled: 'rgb(0, 0, 0)' };

async function pageColours(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#root *'), (el) => getComputedStyle(el).backgroundColor));
}

describe('theme', () => {
  const cases = [
    { name: 'follows a light system', colorScheme: 'light', storage: {}, want: 'light', not: 'dark' },
    { name: 'follows a dark system', colorScheme: 'dark', storage: {}, want: 'dark', not: 'light' },
    {
      name: 'stored light beats a dark system',
      colorScheme: 'dark',
      storage: { '@orvik_theme_mode': 'light' },
      want: 'light',
      not: 'dark',
    },
    { name: 'stored oled', colorScheme: 'light', storage: { '@orvik_theme_mode': 'oled' }, want: 'oled', not: 'light' },
    {
      name: 'an unknown stored mode falls back to the system',
      colorScheme: 'light',
      storage: { '@orvik_theme_mode': 'sepia' },
      want: 'light',
      not: 'dark',
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { page, close } = await openAt(480, { colorScheme: c.colorScheme, storage: c.storage });
      try {
        await page.waitForFunction(
          (want) => Array.from(document.querySelectorAll('#root *')).some((el) => getComputedStyle(el).backgroundColor === want),
          PAGE_BG[c.want],
          { timeout: 10000 },
        );
        const colours = await pageColours(page);
        assert.ok(!colours.includes(PAGE_BG[c.not]), `unexpected ${c.not} page colour`);
      } finally {
        await close();
      }
    });
  }
});
