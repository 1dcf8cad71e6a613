// The line and its calls in the real shell's web view when the SIP edge's connection breaks, against the
// local Kamailio edge, with bob in Debian's Chromium: the WSS port frozen on the wire (nftables) and
// released leaves the binding standing and a call rings 10 s later; with the edge restarted under an
// answered call, a hang-up on either side reaches the other as a BYE through the lines' new sockets and
// ends the call there, with no connection-lost text on either; with the network links down and up again, the
// offline banner and the line go down and come back together.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startEdge, stopEdge } from '../lib/edge.mjs';
import { freezeTcpPort, netFaultSkipReason, releaseAllFaults, takeNetworkDown } from '../lib/netfault.mjs';
import { launchPuppeteer } from '../lib/chromium.mjs';
import { shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  byLabel,
  dial,
  dialogText,
  gotoDialpad,
  openSignedIn,
  signInShell,
  waitAudioBothWays,
  waitCallScreenGone,
  waitInCall,
  waitRegistered,
} from '../calls/support.mjs';
import {
  bindingOf,
  callsTabLabel,
  control,
  freezeUntilLineDown,
  instanceIdOf,
  lineStates,
  recordLineStates,
  recordSipFrames,
  ringsOnPage,
  sipFrames,
  waitBinding,
  waitFor,
  waitLineState,
} from './support.mjs';

const CONNECTED = /phone connected$/;
const NOT_CONNECTED = /phone not connected$|phone connecting$/;
const TIMER = '^\\d\\d:\\d\\d$';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;

async function byesSince(page, dir, since) {
  return (await sipFrames(page)).filter((f) => f.dir === dir && f.at >= since && f.first.startsWith('BYE '));
}

describe('the line of the shell after a broken edge connection', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'reset');
    chromium = await launchPuppeteer();
    bob = await openSignedIn(await chromium.browser.createBrowserContext(), 'bob@acme.test');
    await bob.evaluateOnNewDocument(recordSipFrames);
    await bob.reload();
    shell = await startShell();
    await shell.page.evaluateOnNewDocument(recordSipFrames);
    await shell.page.evaluateOnNewDocument(recordLineStates);
    alice = await signInShell(shell, 'alice@acme.test');
    await Promise.all([waitLineState(alice, CONNECTED), waitLineState(bob, CONNECTED)]);
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    releaseAllFaults();
    await control('POST', 'sip/reset').catch(() => undefined);
    await shell?.stop();
    await chromium?.close();
  });

  it(
    'frozen on the wire and released: the edge keeps the binding and a call rings 10 s later',
    { skip: netFaultSkipReason() ?? false },
    async () => {
      const instance = await instanceIdOf(alice);
      await freezeUntilLineDown(alice, {
        freezeTcpPort,
        extension: 1001,
        instance,
        connected: CONNECTED,
        notConnected: NOT_CONNECTED,
      }).catch(async (e) => {
        throw new Error(`${e.message}; line states: ${JSON.stringify(await lineStates(alice))}`);
      });
      await new Promise((r) => setTimeout(r, 10000));
      assert.ok(await bindingOf(1001, instance), "the edge still holds the shell line's binding");
      assert.match(await callsTabLabel(alice), CONNECTED);
      const call = await ringsOnPage(alice, 1001);
      assert.ok(call.rang, `the call rang in the shell (${call.seen.join(' | ')})`);
      await Promise.all([waitLineState(bob, CONNECTED, 60000), waitRegistered(1002, 60000)]);
    },
  );

  it(
    'network links down and up: the banner and the line go down and come back together',
    { skip: netFaultSkipReason() ?? false },
    async () => {
      const instance = await instanceIdOf(alice);
      const shows = () =>
        alice.evaluate(() => ({
          banner: !!document.querySelector('[data-testid="offline-banner"]'),
          connected: / phone connected$/.test(document.querySelector('[data-testid="tab-calls"]')?.getAttribute('aria-label') ?? ''),
        }));
      await waitLineState(alice, CONNECTED, 60000);
      const down = takeNetworkDown();
      try {
        await waitFor(
          async () => {
            const s = await shows();
            return s.banner && !s.connected;
          },
          { timeout: 20000, what: '"No internet connection" with the line down' },
        );
        await waitBinding(1001, false, 5000, instance);
      } finally {
        down.restore();
      }
      await waitFor(
        async () => {
          const s = await shows();
          return !s.banner && s.connected;
        },
        { timeout: 30000, what: 'the banner gone and the line up again' },
      );
      await waitBinding(1001, true, 5000, instance);
      await waitLineState(bob, CONNECTED, 60000);
    },
  );

  it('edge restarted under a call: a hang-up on either side ends the other by its BYE, with no lost-connection text', async () => {
    for (const side of ['shell', 'chromium']) {
      await gotoDialpad(alice);
      await dial(alice, '1002');
      await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
      await bob.$eval(byLabel('Answer call'), (b) => b.click());
      await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);
      await Promise.all([waitAudioBothWays(alice, 'the shell'), waitAudioBothWays(bob, 'Chromium')]);

      await stopEdge();
      await startEdge();
      await Promise.all([waitRegistered(1001, 40000), waitRegistered(1002, 40000)]);
      await Promise.all([waitLineState(alice, CONNECTED, 40000), waitLineState(bob, CONNECTED, 40000)]);
      await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);

      const [ender, other] = side === 'shell' ? [alice, bob] : [bob, alice];
      const pressed = Date.now();
      await ender.click(byLabel('End call'));
      await waitCallScreenGone(ender);
      await waitCallScreenGone(other, 20000);
      const sent = await byesSince(ender, 'out', pressed);
      const heard = await byesSince(other, 'in', pressed);
      assert.equal(sent.length, 1, `${side}: one BYE sent`);
      assert.deepEqual(
        heard.map((f) => f.callId),
        [sent[0].callId],
        `${side} hung up: the other side ended on its BYE`,
      );
      assert.equal(await dialogText(alice), '', 'nothing shown in the shell');
      assert.equal(await dialogText(bob), '', 'nothing shown in Chromium');
    }
  });
});
