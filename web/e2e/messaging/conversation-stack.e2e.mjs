// One conversation in Chromium against the local stack, driven as alice would from a brand-new
// profile: search inside the thread, assignment and claim, the tags sheet, the contact sheet and
// its call through the guarded call path, and paging back through Maria's 60 messages with the
// view held still while the older page loads.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { waitRegistered } from '../calls/support.mjs';
import { APP_URL, MARIA, byLabel, byTestId, clickDialogButton, control, convPath, dialogText, lastSeq, received, signInFresh, threadApiPath, waitFor, waitForText } from './support.mjs';

let chromium;
let page;
const byAlice = (r) => r.auth?.sub === 'usr_alice';
const mariaThread = async () => (await control('GET', 'state/threads')).body.threads.find((t) => t.id === MARIA);
const shown = (sel) => page.evaluate((s) => !!document.querySelector(s), sel);

/** Answers the chain of numbered prompts that opens from one press, one choice per prompt. */
function answerPrompts(choices) {
  const left = [...choices];
  return new Promise((resolve, reject) => {
    const onDialog = async (d) => {
      const want = left.shift();
      const line = d.message().split('\n').find((l) => l.replace(/^\d+\.\s*/, '') === want);
      if (!line) {
        page.off('dialog', onDialog);
        await d.dismiss();
        return reject(new Error(`no choice "${want}" in: ${d.message()}`));
      }
      if (left.length === 0) page.off('dialog', onDialog);
      await d.accept(line.split('.')[0]);
      if (left.length === 0) resolve();
    };
    page.on('dialog', onDialog);
  });
}

async function pressOptions(choices) {
  const answered = answerPrompts(choices);
  // the browser's "Pop out" button sits over the header's right end: press the control itself
  await page.$eval(byLabel('More options'), (b) => b.click());
  await answered;
}

/** Presses a control by its label the way a click reaches it, past anything drawn over it. */
const press = async (label) => {
  await page.waitForSelector(byLabel(label), { visible: true, timeout: 15000 });
  await page.$eval(byLabel(label), (b) => b.click());
};

async function openMaria() {
  await page.goto(`${APP_URL}${convPath(MARIA)}`);
  await page.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
  await waitForText(page, 'Reply 60');
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  // alice on a brand-new profile, signed in through the screens
  page = await signInFresh(await chromium.browser.createBrowserContext(), 'alice@acme.test');
});

after(async () => {
  await chromium?.close();
});

describe('one conversation in Chromium', () => {
  it('searches the thread through the service and goes back to the whole thread', async () => {
    await openMaria();
    const since = await lastSeq();
    await page.click(byLabel('Search messages'));
    await page.waitForSelector(byLabel('Search in conversation'), { visible: true });
    await page.type(byLabel('Search in conversation'), 'Reply 42');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="msg-"]').length === 1 && document.body.innerText.includes('Reply 42'), { polling: 100, timeout: 15000 });
    const asked = (await received(threadApiPath(MARIA), since)).requests.filter((r) => byAlice(r) && r.method === 'GET' && /[?&]q=Reply(\+|%20)42(&|$)/.test(r.query));
    assert.ok(asked.length >= 1, `the search went to the service with the typed term: ${JSON.stringify((await received(threadApiPath(MARIA), since)).requests.map((r) => r.query))}`);

    await page.click(byLabel('Clear search'));
    await page.type(byLabel('Search in conversation'), 'zzqx');
    await waitForText(page, 'No messages match “zzqx”.');

    await page.click(byLabel('Close search'));
    await page.waitForFunction(() => !document.querySelector('[aria-label="Search in conversation"]') && document.querySelectorAll('[data-testid^="msg-"]').length >= 50, { polling: 100, timeout: 15000 });
  });

  it('assigns the conversation to a teammate, then claims it back', async () => {
    await openMaria();
    const since = await lastSeq();
    await pressOptions(['Assign…', 'Bob Baker']);
    await waitFor(async () => (await dialogText(page)).includes('Assigned to Bob Baker'), { what: 'the assigned notice' });
    await clickDialogButton(page, 'OK');
    await waitFor(async () => (await mariaThread()).assignedUserId === 'usr_bob', { what: 'the stack to hold bob as assignee' });
    await waitForText(page, 'Bob Baker');

    await pressOptions(['Reassign…', 'Claim (assign to me)']);
    await waitForText(page, 'Assigned to you');
    assert.equal((await mariaThread()).assignedUserId, 'usr_alice');
    const writes = (await received(threadApiPath(MARIA), since)).requests.filter((r) => byAlice(r) && r.method === 'POST').map((r) => r.path.split('/').pop());
    assert.deepEqual(writes, ['assign', 'claim']);

    // the assignment survives a reload
    await openMaria();
    await waitForText(page, 'Assigned to you');
  });

  it('edits the tags in the sheet and keeps them in the service', async () => {
    await openMaria();
    await press('Tags: patient. Edit tags');
    await page.waitForSelector(byTestId('tags-sheet'), { visible: true });
    await page.type(byLabel('New tag'), 'vip');
    await press('Add tag');
    await page.waitForSelector(byLabel('Remove tag vip'), { visible: true });
    await press('Remove tag patient');
    await page.evaluate(() => [...document.querySelectorAll('[data-testid="tags-sheet"] [role="button"]')].find((b) => b.textContent.trim() === 'Save').click());
    await page.waitForSelector(byLabel('Tags: vip. Edit tags'), { visible: true, timeout: 15000 });
    await waitFor(async () => JSON.stringify((await mariaThread()).tags) === '["vip"]', { what: 'the stack to hold the new tags' });

    await openMaria();
    await page.waitForSelector(byLabel('Tags: vip. Edit tags'), { visible: true, timeout: 15000 });
  });

  it("shows the contact's card and calls the contact through the guarded call path", async () => {
    await openMaria();
    await press('Contact info');
    await page.waitForSelector(byTestId('contact-sheet'), { visible: true });
    const card = await page.$eval(byTestId('contact-sheet'), (s) => s.innerText);
    for (const t of ['Maria Lopez', 'maria@example.test']) assert.ok(card.includes(t), `the card shows ${t}`);

    await waitRegistered(1001);
    // the edge answers the next call busy: the INVITE really went out through it
    await control('POST', 'sip/answer-call', { extension: 'any', code: 486, phrase: 'Busy Here' });
    await press('Call Maria Lopez');
    await page.waitForFunction(() => location.pathname.includes('in-call'), { polling: 100, timeout: 15000 });
    // the edge's busy answer comes back to the caller as the call's own failure text
    await waitFor(async () => (await dialogText(page)).includes('The person you called may already be on a call.'), { what: 'the busy answer' });
    await clickDialogButton(page, 'OK');
  });

  it('pages back through the 60 messages and holds the view still while the older page loads', async () => {
    await openMaria();
    // the newest page: 50 messages, ending at the newest
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="msg-"]').length === 50, { polling: 100, timeout: 15000 });
    assert.equal(await shown(byTestId('msg-m_0_9')), false, 'the oldest page is not loaded yet');
    const since = await lastSeq();

    const box = await page.$eval(byTestId('message-list'), (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    await page.mouse.move(box.x, box.y);

    // scroll up as a reader would, until the older page is asked for; then stop and let it land
    const olderAsked = async () => (await received(threadApiPath(MARIA), since)).requests.filter((r) => byAlice(r) && r.method === 'GET' && /before/i.test(r.query));
    await waitFor(
      async () => {
        if ((await olderAsked()).length) return true;
        await page.mouse.wheel({ deltaY: -400 });
        return false;
      },
      { interval: 200, what: 'the older page to be asked for' },
    );
    await page.waitForSelector(byTestId('msg-m_0_0'), { timeout: 15000 });
    await new Promise((r) => setTimeout(r, 700));
    const where = () =>
      page.evaluate(() => {
        const list = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
        const at = (id) => document.querySelector(`[data-testid="msg-${id}"]`).getBoundingClientRect();
        return { listTop: list.top, listBottom: list.bottom, oldestBottom: at('m_0_0').bottom, formerTop: at('m_0_10').top };
      });
    const w = await where();
    // the message that was first stays in view; the older page lands above it, out of sight
    // (it stays where it was when the older page was asked for, near the top; unheld it drops a page's height)
    assert.ok(w.formerTop > w.listTop - 150 && w.formerTop < w.listTop + 250, `the formerly first message stays near the top (${JSON.stringify(w)})`);
    assert.ok(w.oldestBottom <= w.listTop + 1, `the older page loads above the view (${JSON.stringify(w)})`);
    assert.equal((await olderAsked()).length, 1, 'one older page was asked for');
    // scrolling on reaches the very first message, and nothing older is asked for
    await waitFor(
      async () => {
        await page.mouse.wheel({ deltaY: -600 });
        const w2 = await where();
        return w2.oldestBottom > w2.listTop;
      },
      { interval: 200, what: 'the first message to come into view' },
    );
    assert.ok((await page.$eval(byTestId('msg-m_0_0'), (el) => el.innerText)).includes('Message 1'));
    assert.equal((await olderAsked()).length, 1, 'the whole thread is loaded after one older page');
  });
});
