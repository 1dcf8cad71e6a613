// Handing a call over between three signed-in users of the program in Debian's Chromium, through the
// local Kamailio edge, each user's fake microphone a tone of their own: a blind and an attended transfer
// complete (the transferee follows the REFER as an outgoing call of its own), the transferee and the
// target hear each other and the transferor is left with no call; and a call placed with Hide Caller ID
// reaches its callee, who is shown the withheld caller.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import { clickSwitch, switchValue } from '../settings/support.mjs';
import { byTestId, control, dial, gotoDialpad, press, waitCallScreenGone, waitFor, waitInCall } from './support.mjs';
import { partyActions, startTrio } from './tones.mjs';

let trio;
let P;
let act;

const numberShown = (page) => page.$eval(byTestId('in-call-number'), (el) => el.textContent).catch(() => null);
const nameShown = (page) => page.$eval(byTestId('in-call-name'), (el) => el.textContent).catch(() => null);

before(async () => {
  trio = await startTrio();
  P = trio.pages;
  act = await partyActions(P);
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await trio?.close();
});

beforeEach(async () => {
  await control('POST', 'sip/reset');
});

afterEach(() => act.endAll());

describe('transfers between users of the program', () => {
  it('blind: the caller is put through to the target, the two hear each other, the transferor is free', async () => {
    await act.call('bob', 'alice');
    await press(P.alice, 'Transfer call');
    await waitFor(async () => (await P.alice.evaluate(() => document.body.innerText)).includes('Caller is on hold'), {
      what: 'the caller held for the transfer',
    });
    for (const k of '1003') await P.alice.keyboard.press(k);
    await P.alice.keyboard.press('Enter');
    // bob's call screen goes on with a call to the target, which rings at erin
    await act.answer(P.erin);
    await waitInCall(P.bob, act.CONNECTED);
    await waitFor(async () => (await numberShown(P.bob)) === '1003', { what: "the target on the transferee's screen" });
    assert.equal(await numberShown(P.erin), '1002');
    await Promise.all([act.hears('erin', 'bob'), act.hears('bob', 'erin')]);
    await waitCallScreenGone(P.alice);
    await waitFor(() => act.idle(P.alice), { what: 'the transferor without a call' });
    await act.hearsNobody('alice');
  });

  it('attended: after the consult the target talks to the caller, who replaced the transferor on its screen', async () => {
    await act.call('bob', 'alice');
    await press(P.alice, 'Transfer call');
    await press(P.alice, 'Attended (warm) transfer');
    for (const k of '1003') await P.alice.keyboard.press(k);
    await P.alice.keyboard.press('Enter');
    await act.answer(P.erin);
    await waitFor(async () => (await P.alice.$eval(byTestId('consult-state'), (el) => el.textContent).catch(() => '')) === 'Connected', {
      what: 'the consult connected',
    });
    await Promise.all([act.hears('erin', 'alice'), act.hearsNobody('bob')]);
    await press(P.alice, 'Complete transfer');
    // erin's call goes on, now with bob in place of alice
    await waitFor(async () => (await numberShown(P.erin)) === '1002', { what: "the caller on the target's screen" });
    await waitInCall(P.erin, act.CONNECTED);
    await Promise.all([act.hears('erin', 'bob'), act.hears('bob', 'erin')]);
    await waitCallScreenGone(P.alice);
    await waitFor(() => act.idle(P.alice), { what: 'the transferor without a call' });
    await act.hearsNobody('alice');
  });
});

describe('Hide Caller ID', () => {
  after(async () => {
    await P.alice.click(byTestId('tab-more')).catch(() => undefined);
    if (await switchValue(P.alice, 'Hide Caller ID').catch(() => false)) await clickSwitch(P.alice, 'Hide Caller ID');
  });

  it('places the call through the edge, and the callee is shown a withheld caller', async () => {
    await P.alice.click(byTestId('tab-more'));
    await clickSwitch(P.alice, 'Hide Caller ID');
    await waitFor(() => switchValue(P.alice, 'Hide Caller ID'), { what: 'the switch on' });
    await gotoDialpad(P.alice);
    await dial(P.alice, '1002');
    await P.bob.waitForSelector('[aria-label="Answer call"]', { visible: true, timeout: 20000 });
    // no name, no number: the caller is unknown to the callee
    assert.equal(await nameShown(P.bob), 'Unknown');
    assert.equal(await numberShown(P.bob), null);
    await act.answer(P.bob);
    await waitInCall(P.alice, act.CONNECTED);
    await Promise.all([act.hears('bob', 'alice'), act.hears('alice', 'bob')]);
  });
});
