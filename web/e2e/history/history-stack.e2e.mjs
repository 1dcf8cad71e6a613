// Call history in Debian's Chromium against the local stack: calls made through the Kamailio edge
// land in both users' Recents with their kinds, the missed badge clears when Recents gains focus,
// and a recorded fixture call plays, shows its transcript and keeps a ticked follow-up.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, openMore, signInWithEmail, switchOrganization } from '../session/support.mjs';
import {
  byLabel,
  byTestId,
  control,
  dial,
  gotoDialpad,
  openSignedIn,
  recordPeerConnections,
  waitCallScreenGone,
  waitFor,
  waitForText,
  waitInCall,
  waitRegistered,
  waitSignedIn,
} from '../calls/support.mjs';
import {
  callsTabLabel,
  openRecents,
  playRecording,
  playedChannels,
  recentRows,
  recordMediaElements,
  waitCallsTabLabel,
} from './support.mjs';

let chromium;
let alice;
let bob;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
  await alice.evaluateOnNewDocument(recordMediaElements);
  // Bob starts from a brand-new profile and signs in through the sign-in screen.
  bob = await (await chromium.browser.createBrowserContext()).newPage();
  await bob.evaluateOnNewDocument(recordPeerConnections);
  await bob.goto(`${APP_URL}/`);
  await signInWithEmail(bob, 'bob@acme.test');
  await waitSignedIn(bob, 30000);
  // The first sign-in opens onboarding; finishing it is another screen's test, so mark it seen.
  await bob.waitForFunction(() => location.pathname.includes('onboarding'), { timeout: 20000 });
  await bob.evaluate(() => localStorage.setItem('@orvik_onboarding_seen', '1'));
  await bob.goto(`${APP_URL}/calls/dialpad`);
  await waitSignedIn(bob, 30000);
  await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  await gotoDialpad(alice);
  await gotoDialpad(bob);
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

describe('calls through the edge in Recents', () => {
  it('shows an answered and a missed call to both users and clears the missed badge on focus', async () => {
    // Answered, then hung up by the caller.
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    await bob.$eval(byLabel('Answer call'), (b) => b.click());
    await waitInCall(alice, '^00:0[2-9]$');
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);

    // Missed: the caller gives up while it rings.
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);

    // A fresh load reads the new history: one unseen missed call on bob's Calls tab.
    await waitFor(
      async () => {
        const r = await control('GET', 'state/cdrs');
        return (r.body?.cdrs ?? []).filter((c) => c.extensionId === 'ext_1002' && /_e\d+$/.test(c.id)).length === 2;
      },
      { what: 'both calls reported by the edge' },
    );
    await bob.reload();
    await waitSignedIn(bob, 30000);
    await waitCallsTabLabel(bob, /, 1 missed call(,|$)/, 'one missed call on the Calls tab');
    // The Calls badge counts unread voicemail too.
    const voicemails = Number(/(\d+) new voicemail/.exec(await callsTabLabel(bob))?.[1] ?? 0);
    const badge = () => bob.$eval(byTestId('tab-calls'), (el) => el.querySelector('[data-testid="tab-badge"]')?.textContent ?? null);
    assert.equal(await badge(), String(1 + voicemails));

    await openRecents(bob);
    const bobRows = await recentRows(bob);
    assert.match(bobRows[0].label, /^Missed call Alice Archer, .*just now/);
    assert.doesNotMatch(bobRows[0].label, /\d+s(,|$)/, 'a missed call has no duration');
    assert.match(bobRows[1].label, /^Inbound call Alice Archer, .*just now, [2-9]s/);
    await waitCallsTabLabel(bob, /^(?!.*missed call)Calls/, 'the missed badge cleared');
    assert.equal(await badge(), voicemails ? String(voicemails) : null);

    // The watermark is kept: after a reload the badge stays clear.
    await bob.reload();
    await waitSignedIn(bob, 30000);
    await bob.waitForSelector('[data-testid^="recent-"]', { timeout: 20000 });
    assert.doesNotMatch(await callsTabLabel(bob), /missed/);

    await openRecents(alice);
    const aliceRows = await recentRows(alice);
    assert.match(aliceRows[0].label, /^Outbound call Bob Baker, .*just now/);
    assert.match(aliceRows[1].label, /^Outbound call Bob Baker, .*just now, [2-9]s/);

    // Call details of bob's missed call: kind, no answer, call back offered.
    await bob.click(byTestId(`recent-${bobRows[0].id}`));
    await waitForText(bob, 'Call Details');
    assert.equal(await bob.$eval(byTestId('call-kind-badge'), (el) => el.textContent), 'Missed \u00B7 Voice');
    await waitForText(bob, 'No answer');
    assert.ok(await bob.$(byLabel('Call Back')));
  });
});

describe('a recorded call', () => {
  it('plays the recording mixed down to mono with seek, shows its transcript, keeps a ticked follow-up and lists the open ones', async () => {
    await alice.goto(`${APP_URL}/calls/cdr_1001_01`);
    await waitForText(alice, 'Call Details', 30000);
    await waitForText(alice, 'Maria Lopez asked to move her cleaning');
    await waitForText(alice, 'Hello, Acme Dental, this is Alice.');
    assert.ok(await alice.evaluate(() => document.body.innerText.includes('Speaker 1') && document.body.innerText.includes('Speaker 2')));

    const played = await playRecording(alice);
    assert.ok(played.duration > 0);
    assert.match(played.src, /^blob:/, 'the downloaded file is played from a local copy');
    assert.equal(await playedChannels(alice, played.src), 1, 'the stereo recording was mixed down to mono');
    await alice.waitForSelector(byLabel('Pause recording'), { timeout: 10000 });
    // Seeking: a press at three quarters of the bar moves playback there.
    await alice.click(byLabel('Pause recording'));
    const bar = await (await alice.$(byTestId('recording-progress'))).boundingBox();
    await alice.mouse.click(bar.x + bar.width * 0.75, bar.y + bar.height / 2);
    await waitFor(() => alice.evaluate(() => (window.__orvikMedia ?? []).some((m) => m.duration > 0 && m.currentTime / m.duration > 0.6)), {
      what: 'playback moved by the seek',
    });
    await waitFor(async () => /^0:0[3-5]$/.test(await alice.$eval(byTestId('recording-position'), (el) => el.textContent)), {
      what: 'the position text after the seek',
    });

    await alice.waitForSelector(byLabel("Mark done: Move Maria's cleaning to Tuesday 10:00"), { timeout: 20000 });
    assert.ok(await alice.$(byLabel('Reopen: E-mail the X-ray results to Maria')));
    await waitForText(alice, '88%');
    await waitForText(alice, '1 open');
    await alice.click(byTestId('follow-up-fu_1'));
    await alice.waitForFunction(
      (sel) => document.querySelector(sel)?.getAttribute('aria-checked') === 'true',
      { timeout: 15000 },
      byTestId('follow-up-fu_1'),
    );
    await alice.reload();
    await alice.waitForSelector(byTestId('follow-up-fu_1'), { timeout: 30000 });
    assert.equal(await alice.$eval(byTestId('follow-up-fu_1'), (el) => el.getAttribute('aria-checked')), 'true');
    assert.match(await alice.$eval(byTestId('follow-up-fu_1'), (el) => el.getAttribute('aria-label')), /^Reopen: /);
    await waitForText(alice, '0 open');

    // The Follow-ups tab lists what is still open across calls; the ticked item is gone.
    await alice.goto(`${APP_URL}/calls/recents`);
    await waitSignedIn(alice, 30000);
    await alice.click(byTestId('tab-tasks'));
    await waitForText(alice, "Check that Tom's payment arrived on Friday");
    await waitForText(alice, '1 open');
    assert.ok(!(await alice.evaluate(() => document.body.innerText.includes("Move Maria's cleaning"))));
  });
});

describe('an organisation without the AI feature', () => {
  it('shows the plan notice on the Follow-ups tab and no follow-ups under a recorded call', async () => {
    await openMore(alice);
    await switchOrganization(alice, 'Acme Dental', 'Birch Legal');
    await alice.click(byTestId('tab-tasks'));
    await waitForText(alice, 'Follow-ups are part of Vorn Ultra. Ask your administrator to turn them on.');
    await alice.goto(`${APP_URL}/calls/cdr_2001_01`);
    await waitForText(alice, 'Call Details', 30000);
    await alice.waitForSelector(byLabel('Play recording'), { timeout: 20000 });
    // The panel shows while it loads; the service's refusal then hides it.
    await waitFor(async () => (await alice.$(byTestId('call-follow-ups'))) === null, { what: 'the follow-ups panel hidden' });
    await waitForText(alice, 'Recorded');
  });
});
