// Listening to a call by ear: every party's fake microphone plays a tone of its own, and a test reads
// what the page's remote audio element PLAYS (an analyser on the stream attached to it), by frequency,
// so "hears exactly the party of the current call" is told apart from "hears some audio".
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { waitFor } from './support.mjs';

/** The tone of each test party, in hertz: no one's is near another's or its harmonics. */
export const TONE = { alice: 500, bob: 800, erin: 1250 };

const RATE = 48000;
/** The level of nothing at all (kept finite: it crosses from the page as JSON). */
export const SILENT_DB = -999;

/** A WAV file's bytes: `seconds` of a sine tone of `hz` at `amplitude`, mono 16 bit PCM at `rate`. */
export function sineWav(hz, rate, seconds, amplitude) {
  const n = seconds * rate;
  const b = Buffer.alloc(44 + n * 2);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + n * 2, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * amplitude), 44 + i * 2);
  return b;
}

/** A WAV file of a sine tone (mono, 16 bit, 4 s; the fake capture device loops it). */
export function toneFile(hz) {
  const file = path.join(os.tmpdir(), `orvik-tone-${hz}.wav`);
  if (fs.existsSync(file)) return file;
  const tmp = `${file}.${process.pid}`;
  fs.writeFileSync(tmp, sineWav(hz, RATE, 4, 12000));
  fs.renameSync(tmp, file);
  return file;
}

/** The engine flag that makes a fake microphone play that tone. */
export const fakeMicFlag = (hz) => `--use-file-for-fake-audio-capture=${toneFile(hz)}`;

/** A Chromium of its own (the fake microphone is per browser process) whose microphone plays the tone. */
export function launchWithTone(hz) {
  return launchPuppeteer({ args: [fakeMicFlag(hz)] });
}

/**
 * What the page plays over about `ms` milliseconds: for each tone, the loudest level (dB) of the
 * analyser's bins around it, averaged over the window; SILENT_DB where the element plays nothing.
 */
export async function tonesPlayed(page, tones, ms = 1200) {
  return page.evaluate(
    async (freqs, windowMs, silent) => {
      const el = document.querySelector('audio[data-orvik-remote]');
      const stream = el?.srcObject;
      const playing = !!el && !el.paused && !el.muted && el.volume > 0;
      if (!playing || !stream || !stream.getAudioTracks().some((t) => t.readyState === 'live')) {
        return { playing: false, levels: freqs.map(() => silent) };
      }
      const ctx = (window.__orvikEar ??= new AudioContext());
      await ctx.resume().catch(() => undefined);
      const source = ctx.createMediaStreamSource(stream);
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 8192;
      analyser.smoothingTimeConstant = 0;
      source.connect(analyser);
      const bins = new Float32Array(analyser.frequencyBinCount);
      const hzPerBin = ctx.sampleRate / analyser.fftSize;
      const power = freqs.map(() => 0);
      let frames = 0;
      const end = performance.now() + windowMs;
      await new Promise((r) => setTimeout(r, 150));
      while (performance.now() < end) {
        analyser.getFloatFrequencyData(bins);
        freqs.forEach((f, i) => {
          const mid = Math.round(f / hzPerBin);
          let best = -Infinity;
          for (let b = Math.max(1, mid - 3); b <= mid + 3; b++) best = Math.max(best, bins[b]);
          power[i] += Number.isFinite(best) ? 10 ** (best / 10) : 0;
        });
        frames++;
        await new Promise((r) => setTimeout(r, 100));
      }
      source.disconnect();
      return { playing: true, levels: power.map((p) => (frames && p > 0 ? 10 * Math.log10(p / frames) : silent)) };
    },
    tones,
    ms,
    SILENT_DB,
  );
}

/** The audio tracks the page's remote audio element plays: their ready state and whether they are muted. */
export function playedTracks(page) {
  return page.evaluate(() => {
    const stream = document.querySelector('audio[data-orvik-remote]')?.srcObject;
    return stream ? stream.getAudioTracks().map((t) => ({ readyState: t.readyState, muted: t.muted })) : [];
  });
}

// A tone the ear hears plays at about -25 to -45 dB here; the codec's leakage around another party's
// tone stays below -90 dB, and a silent call gives nothing at all.
const HEARD_DB = -70;
const QUIET_DB = -85;

const names = (ps) => ps.map((p) => `${p} (${TONE[p]} Hz)`).join(', ');

/**
 * Waits until the page plays `party`'s tone and none of the `others`'; answers the levels seen. With
 * `party` null it waits until it plays none of them (an idle element counts as silent).
 */
export async function waitHears(page, party, others, { what = 'the page', timeout = 25000 } = {}) {
  const all = [...(party ? [party] : []), ...others];
  let last = null;
  try {
    return await waitFor(
      async () => {
        last = await tonesPlayed(
          page,
          all.map((p) => TONE[p]),
        );
        const [first, ...rest] = last.levels;
        const quiet = (party ? rest : last.levels).every((l) => l < QUIET_DB);
        return (party ? last.playing && first > HEARD_DB : true) && quiet ? last : null;
      },
      { timeout, interval: 50, what: `${what} to hear ${party ? names([party]) : 'no one'} and not ${names(others)}` },
    );
  } catch (e) {
    e.message += `; last heard ${JSON.stringify(last)}`;
    throw e;
  }
}

/** Waits until the page plays none of these parties. */
export const waitHearsNobody = (page, parties, opts) => waitHears(page, null, parties, opts);

/**
 * A reset stack and alice (1001), bob (1002) and erin (1003) signed in, each in a Chromium of their own
 * whose microphone plays their tone, every line registered and on the dialpad; answers {pages, close}.
 */
export async function startTrio(names = ['alice', 'bob', 'erin']) {
  const { control, gotoDialpad, openSignedIn, waitRegistered } = await import('./support.mjs');
  const health = await control('GET', 'health');
  if (health.status !== 200) throw new Error('the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  const ext = { alice: 1001, bob: 1002, erin: 1003 };
  const browsers = await Promise.all(names.map((n) => launchWithTone(TONE[n])));
  const close = () => Promise.all(browsers.map((b) => b.close()));
  try {
    const list = await Promise.all(
      names.map(async (n, i) => openSignedIn(await browsers[i].browser.createBrowserContext(), `${n}@acme.test`)),
    );
    await Promise.all(names.map((n) => waitRegistered(ext[n])));
    await Promise.all(list.map(gotoDialpad));
    return { pages: Object.fromEntries(names.map((n, i) => [n, list[i]])), close };
  } catch (e) {
    await close();
    throw e;
  }
}

const EXTENSION = { alice: '1001', bob: '1002', erin: '1003' };

/** The steps the call tests take with the trio's pages `P` ({alice, bob, erin}). */
export async function partyActions(P) {
  const { byLabel, byTestId, dial, gotoDialpad, press, waitCallScreenGone, waitInCall } = await import('./support.mjs');
  const CONNECTED = '^\\d\\d:\\d\\d$';
  const everyone = Object.keys(P);
  const others = (...ps) => everyone.filter((p) => !ps.includes(p));
  const answer = async (page) => {
    await press(page, 'Answer call');
    await waitInCall(page, CONNECTED);
  };
  const tap = (p, sel) =>
    p
      .$eval(sel, (b) => b.click())
      .then(
        () => new Promise((r) => setTimeout(r, 500)),
        () => undefined,
      );
  return {
    CONNECTED,
    /** `who` hears `party` and no one else. */
    hears: (who, party) => waitHears(P[who], party, others(who, party), { what: who }),
    /** `who` hears no one (held, or without a call). */
    hearsNobody: (who) => waitHearsNobody(P[who], others(who), { what: who }),
    answer,
    /** `from` calls `to`, who answers. */
    call: async (from, to) => {
      await gotoDialpad(P[from]);
      await dial(P[from], EXTENSION[to]);
      await answer(P[to]);
      await waitInCall(P[from], CONNECTED);
    },
    /** Ends every call on every page, from wherever a test left it (a transfer screen, the banner). */
    endAll: async () => {
      for (const p of Object.values(P)) {
        for (const label of ['Cancel consult, return to primary call', 'Cancel transfer'])
          if (await p.$(byLabel(label))) await tap(p, byLabel(label));
        for (let i = 0; i < 3 && (await p.$(byLabel('End call'))); i++) await tap(p, byLabel('End call'));
        for (let i = 0; i < 3 && (await p.$(byTestId('active-call-banner-end'))); i++) await tap(p, byTestId('active-call-banner-end'));
      }
      await Promise.all(Object.values(P).map((p) => waitCallScreenGone(p).catch(() => undefined)));
    },
    /** No call of the page is up any more: no connection carries media. */
    idle: (page) => page.evaluate(() => !(window.__orvikPcs ?? []).some((pc) => ['connected', 'connecting'].includes(pc.connectionState))),
  };
}
