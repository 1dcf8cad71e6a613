// Helpers for the call-history end-to-end tests: the Calls tab's spoken label (it carries the
// missed count), recents rows, and the media elements the page plays.
import { byLabel, byTestId, waitFor } from '../calls/support.mjs';

/** Keeps every media element the page plays, with whether it reached `playing`. */
export function recordMediaElements() {
  if (window.__orvikMedia) return;
  window.__orvikMedia = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function (...args) {
    if (!window.__orvikMedia.includes(this)) {
      window.__orvikMedia.push(this);
      this.addEventListener('playing', () => {
        this.__orvikPlayed = true;
      });
    }
    return play.apply(this, args);
  };
}

export async function callsTabLabel(page) {
  return page.$eval(byTestId('tab-calls'), (el) => el.getAttribute('aria-label') ?? '');
}

export async function waitCallsTabLabel(page, pattern, what, timeout = 20000) {
  return waitFor(async () => (pattern.test(await callsTabLabel(page)) ? true : null), { timeout, what });
}

/** The spoken labels of the recents rows, newest first. */
export async function recentRows(page) {
  return page.$$eval('[data-testid^="recent-"]', (els) =>
    els
      .filter((el) => el.getAttribute('data-testid') !== 'recents-no-match')
      .map((el) => ({ id: el.getAttribute('data-testid').slice(7), label: el.getAttribute('aria-label') ?? '' })),
  );
}

export async function openRecents(page) {
  await page.click(byTestId('tab-calls'));
  const recents = '[role="tab"][aria-label="Recents"]';
  await page.waitForSelector(recents, { visible: true, timeout: 20000 });
  await page.click(recents);
  await page.waitForSelector('[data-testid^="recent-"]', { timeout: 20000 });
}

/** Plays the open call's recording and waits for a media element that plays with a known length. */
export async function playRecording(page) {
  await page.waitForSelector(byLabel('Play recording'), { visible: true, timeout: 20000 });
  await page.click(byLabel('Play recording'));
  return waitFor(
    () =>
      page.evaluate(() => {
        const el = (window.__orvikMedia ?? []).find((m) => m.__orvikPlayed && m.duration > 0);
        return el ? { src: el.currentSrc, duration: el.duration } : null;
      }),
    { timeout: 30000, what: 'the recording playing' },
  );
}

/** Channel count of the WAV the player loaded (from its header). */
export async function playedChannels(page, src) {
  return page.evaluate(async (url) => {
    const b = new DataView(await (await fetch(url)).arrayBuffer());
    return b.getUint16(22, true);
  }, src);
}
