// Incoming INVITEs no SIP library would send, through the real edge to a signed-in page in
// Chromium: an offer with no audio is refused 488 and SDP that does not parse 400 with nothing
// shown to answer; a ringing call the caller cancels leaves no call screen behind.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { rawInvite } from '../lib/rawSip.mjs';
import { APP_URL, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import { control, waitBinding, waitFor } from '../telephony/support.mjs';

let chromium;
let page;
const caller = { from: '1100', password: 'sip-1100-dev', to: '1001' };
const sdp = (media) => `v=0\r\no=raw 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n${media}`;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  chromium = await launchPuppeteer();
  const context = await chromium.browser.createBrowserContext();
  page = await context.newPage();
  await page.evaluateOnNewDocument(() => localStorage.setItem('@orvik_onboarding_seen', '1'));
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started');
  await signInWithEmail(page, 'alice@acme.test');
  await waitSignedIn(page);
  await waitBinding(1001, true);
  // remembers whether anything of a call ever showed: an Answer, or a hang-up without a name
  await page.evaluate(() => {
    window.__callSeen = { answer: 0, namelessHangup: 0 };
    const look = () => {
      if (document.querySelector('[data-testid="in-call-answer"]')) window.__callSeen.answer += 1;
      const end = document.querySelector('[data-testid="in-call-end"]');
      const name = document.querySelector('[data-testid="in-call-name"]')?.textContent ?? '';
      if (end && !document.querySelector('[data-testid="in-call-answer"]') && /unknown/i.test(name || 'unknown'))
        window.__callSeen.namelessHangup += 1;
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
});

after(async () => {
  await chromium?.close();
});

const seen = () => page.evaluate(() => ({ ...window.__callSeen }));

describe('offers the page cannot answer', () => {
  for (const [name, body, code] of [
    ['video only', sdp('m=video 4000 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n'), 488],
    ['no media lines', sdp(''), 488],
    ['SDP that does not parse', 'this is not a session description\r\n', 400],
  ]) {
    it(`${name}: refused ${code}, nothing to answer`, async () => {
      // The page's line may move to a new connection just after sign-in; the edge answers 480 for the
      // moment no binding exists, so wait for one and send once more.
      let answer = await rawInvite({ ...caller, sdp: body });
      if (answer.code === 480) {
        await waitBinding(1001, true);
        answer = await rawInvite({ ...caller, sdp: body });
      }
      assert.equal(answer.code, code, answer.seen.join(' | '));
      assert.deepEqual(await seen(), { answer: 0, namelessHangup: 0 });
    });
  }
});

describe('a ringing call the caller cancels', () => {
  it('rings with Answer, then leaves no call screen behind', async () => {
    const answer = await rawInvite({ ...caller, sdp: sdp('m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n'), cancelAfterMs: 1000 });
    assert.equal(answer.code, 487, answer.seen.join(' | '));
    assert.ok((await seen()).answer > 0, 'the call rang on the page');
    await waitFor(async () => !(await page.$('[data-testid="in-call-end"]')), { what: 'the call screen to go' });
    assert.equal((await seen()).namelessHangup, 0, 'no nameless call screen with a hang-up stayed behind');
  });
});

describe('a caller name from the network', () => {
  it('is unquoted and cleaned of direction overrides, cut to its line, and Answer stays on screen', async () => {
    const spoof = `"Acme Bank \u202Egnp.exe\u202C \\"VIP\\"\u200B ${'x'.repeat(4000)}"`;
    let shown = null;
    // an extension outside alice's directory, so the name from the network is the one shown
    const answer = await rawInvite({
      ...caller,
      from: '2002',
      password: 'sip-2002-dev',
      fromName: spoof,
      sdp: sdp('m=audio 4000 RTP/AVP 0\r\n'),
      cancelAfterMs: 500,
      onRinging: async () => {
        await page.waitForSelector('[data-testid="in-call-answer"]', { visible: true, timeout: 10000 });
        shown = await page.evaluate(() => {
          const name = document.querySelector('[data-testid="in-call-name"]');
          const answerButton = document.querySelector('[data-testid="in-call-answer"]').getBoundingClientRect();
          return {
            text: name.textContent,
            oneLine: name.getBoundingClientRect().height < 60,
            answerOnScreen: answerButton.bottom <= window.innerHeight && answerButton.top >= 0,
          };
        });
      },
    });
    assert.equal(answer.code, 487, answer.seen.join(' | '));
    assert.ok(shown, 'the call rang on the page');
    assert.ok(shown.text.startsWith('Acme Bank gnp.exe "VIP" xxx'), shown.text.slice(0, 80));
    assert.ok(!/[\u202A-\u202E\u200B]/.test(shown.text), 'no override or zero-width character is shown');
    assert.ok(shown.oneLine && shown.answerOnScreen, JSON.stringify({ ...shown, text: undefined }));
  });
});
