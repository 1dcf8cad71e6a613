// One conversation in Chromium against the local stack, driven as alice would from a brand-new
// profile: search inside the thread, assignment, claim and unassignment, the tags sheet, the
// contact sheet (copy, favourite, block, and its call through the guarded call path), the image
// viewer with save and copy-link (a copy the browser refuses is said to have failed), the voice note
// and video of an MMS, and paging back through Maria's 60 messages with the view held still while
// the older page loads.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { waitCallScreenGone, waitRegistered } from '../calls/support.mjs';
import {
  APP_URL,
  MARIA,
  PRIYA,
  TOM,
  byLabel,
  byTestId,
  clickDialogButton,
  control,
  convPath,
  dialogText,
  lastSeq,
  received,
  signInFresh,
  threadApiPath,
  waitFor,
  waitForText,
} from './support.mjs';

let chromium;
let page;
const byAlice = (r) => r.auth?.sub === 'usr_alice';
const mariaThread = async () => (await control('GET', 'state/threads')).body.threads.find((t) => t.id === MARIA);
const contactRecord = async (id) => (await control('GET', 'state/contacts')).body.contacts.find((c) => c.id === id);
const focused = () => page.evaluate(() => document.hasFocus());
/** What the page copied: the browser lends its clipboard only to a page that has the focus, so the
 * app's window is brought to the front and read once it has taken the focus. */
const clipboard = async () => {
  await page.bringToFront();
  await waitFor(focused, { what: "the app's page to have the focus" });
  return page.evaluate(() => navigator.clipboard.readText());
};
const olderPagesAsked = async (id, since) =>
  (await received(threadApiPath(id), since)).requests.filter((r) => byAlice(r) && r.method === 'GET' && /before/i.test(r.query));
const shown = (sel) => page.evaluate((s) => !!document.querySelector(s), sel);

/** Answers the chain of numbered prompts that opens from one press, one choice per prompt (null
 * dismisses it); resolves with the prompts' texts. */
function answerPrompts(choices) {
  const left = [...choices];
  const seen = [];
  return new Promise((resolve, reject) => {
    const onDialog = async (d) => {
      const want = left.shift();
      seen.push(d.message());
      if (left.length === 0) page.off('dialog', onDialog);
      const line = d
        .message()
        .split('\n')
        .find((l) => l.replace(/^\d+\.\s*/, '') === want);
      if (want === null || !line) {
        await d.dismiss();
        if (want !== null) {
          page.off('dialog', onDialog);
          return reject(new Error(`no choice "${want}" in: ${d.message()}`));
        }
      } else await d.accept(line.split('.')[0]);
      if (left.length === 0) resolve(seen);
    };
    page.on('dialog', onDialog);
  });
}

async function pressOptions(choices) {
  const answered = answerPrompts(choices);
  // a real click: the browser's "Pop out" button keeps clear of the header's controls
  await page.click(byLabel('More options'));
  return answered;
}

/** Presses a control by its label the way a click reaches it, past anything drawn over it. */
const press = async (label) => {
  await page.waitForSelector(byLabel(label), { visible: true, timeout: 15000 });
  await page.$eval(byLabel(label), (b) => b.click());
};

async function openThread(id, text) {
  await page.goto(`${APP_URL}${convPath(id)}`);
  await page.waitForSelector(byTestId('message-composer'), { visible: true, timeout: 20000 });
  await waitForText(page, text);
}
const openMaria = () => openThread(MARIA, 'Reply 60');

/** Presses a button of the open sheet by its text. */
const pressInSheet = (sheet, text) =>
  page.$$eval(`${byTestId(sheet)} [role="button"]`, (bs, t) => bs.find((b) => b.textContent.trim() === t).click(), text);

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
  const context = await chromium.browser.createBrowserContext();
  // the browser lets the test read back what the page copied; nothing is stored for the app
  await context.overridePermissions(APP_URL, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  // alice on a brand-new profile, signed in through the screens
  page = await signInFresh(context, 'alice@acme.test');
});

after(async () => {
  await chromium?.close();
});

describe('one conversation in Chromium', () => {
  // each case starts in the app's own window, in front with the focus, whatever the last one left open
  beforeEach(async () => {
    for (const other of await page.browserContext().pages()) if (other !== page) await other.close();
    await page.bringToFront();
    await waitFor(focused, { what: "the app's page to have the focus" });
  });

  it('searches the thread through the service and goes back to the whole thread', async () => {
    await openMaria();
    const since = await lastSeq();
    await page.click(byLabel('Search messages'));
    await page.waitForSelector(byLabel('Search in conversation'), { visible: true });
    await page.type(byLabel('Search in conversation'), 'Reply 42');
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid^="msg-"]').length === 1 && document.body.innerText.includes('Reply 42'),
      { polling: 100, timeout: 15000 },
    );
    const asked = (await received(threadApiPath(MARIA), since)).requests.filter(
      (r) => byAlice(r) && r.method === 'GET' && /[?&]q=Reply(\+|%20)42(&|$)/.test(r.query),
    );
    assert.ok(
      asked.length >= 1,
      `the search went to the service with the typed term: ${JSON.stringify((await received(threadApiPath(MARIA), since)).requests.map((r) => r.query))}`,
    );

    await page.click(byLabel('Clear search'));
    await page.type(byLabel('Search in conversation'), 'zzqx');
    await waitForText(page, 'No messages match “zzqx”.');

    await page.click(byLabel('Close search'));
    await page.waitForFunction(
      () =>
        !document.querySelector('[aria-label="Search in conversation"]') && document.querySelectorAll('[data-testid^="msg-"]').length >= 50,
      { polling: 100, timeout: 15000 },
    );
    // the whole thread is back at its newest message; nobody scrolled up, so no older page was
    // asked for (the thread gave way to the search right after it opened, and came back)
    await waitForText(page, 'Reply 60');
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(
      (await olderPagesAsked(MARIA, since)).map((r) => r.query),
      [],
      'searching asks for no older page',
    );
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
    const writes = (await received(threadApiPath(MARIA), since)).requests
      .filter((r) => byAlice(r) && r.method === 'POST')
      .map((r) => r.path.split('/').pop());
    assert.deepEqual(writes, ['assign', 'claim']);

    // the assignment survives a reload
    await openMaria();
    await waitForText(page, 'Assigned to you');

    // back to nobody
    await pressOptions(['Reassign…', 'Unassign']);
    await waitFor(async () => (await mariaThread()).assignedUserId === null, { what: 'the stack to hold no assignee' });
    await page.waitForFunction(() => !document.body.innerText.includes('Assigned to you'), { polling: 100, timeout: 15000 });
    const unassign = (await received(`${threadApiPath(MARIA)}/assign`, since)).requests.filter((r) => byAlice(r)).pop();
    assert.deepEqual(unassign.body, { userId: null });
    await openMaria();
    // unassigned, the menu offers assignment again and the subtitle names nobody
    assert.ok(!(await page.evaluate(() => document.body.innerText)).includes('Assigned to'));
    const [, menu] = await pressOptions(['Assign…', null]);
    assert.match(menu, /Claim \(assign to me\)/);
    assert.doesNotMatch(menu, /Unassign|✓/);
  });

  it('edits the tags in the sheet and keeps them in the service', async () => {
    await openMaria();
    await press('Tags: patient. Edit tags');
    await page.waitForSelector(byTestId('tags-sheet'), { visible: true });
    await page.type(byLabel('New tag'), 'vip');
    await press('Add tag');
    await page.waitForSelector(byLabel('Remove tag vip'), { visible: true });
    await press('Remove tag patient');
    await page.evaluate(() =>
      [...document.querySelectorAll('[data-testid="tags-sheet"] [role="button"]')].find((b) => b.textContent.trim() === 'Save').click(),
    );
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
    // the edge's busy answer comes back to the caller as the call's own failure text, with no call
    // screen left beneath it for a call that is already over: an answer within the card's short wait
    // opens none, a later one (a slow link or machine) ends the screen that opened
    await waitFor(async () => (await dialogText(page)).includes('The person you called may already be on a call.'), {
      what: 'the busy answer',
    });
    await waitCallScreenGone(page);
    assert.equal(await page.evaluate(() => location.pathname.includes('in-call')), false);
    await clickDialogButton(page, 'OK');
  });

  it('copies the number, saves it as a favourite and blocks the sender from the contact card, all kept across a reload', async () => {
    await openThread(TOM, 'Message 3');
    const openCard = async () => {
      await press('Contact info');
      await page.waitForSelector(byTestId('contact-sheet'), { visible: true });
    };
    await openCard();
    await press('Copy phone number');
    await waitFor(async () => (await dialogText(page)).includes('+1 (512) 555-0145 copied to the clipboard.'), {
      what: 'the copied notice',
    });
    assert.equal(await clipboard(), '+15125550145');
    // Escape answers the notice and leaves the card open
    await page.keyboard.press('Escape');
    await waitFor(async () => (await dialogText(page)) === '', { what: 'the notice to close' });
    assert.ok(await shown(byTestId('contact-sheet')), 'the card stays open');

    await press('Save to favorites');
    await page.waitForFunction(() => document.querySelector('[aria-label="Save to favorites"]')?.getAttribute('aria-pressed') === 'true', {
      polling: 100,
      timeout: 10000,
    });
    assert.ok((await page.$eval(byTestId('contact-sheet'), (s) => s.innerText)).includes('Remove from Favorites'));

    await pressInSheet('contact-sheet', 'Block Sender');
    await waitFor(async () => (await dialogText(page)).includes('Block this sender?'), { what: 'the block confirmation' });
    await clickDialogButton(page, 'Block');
    await waitFor(async () => (await contactRecord('ct_2')).isBlocked === true, { what: 'the block to reach the service' });
    await page.waitForSelector(byLabel('Unblock sender'), { visible: true, timeout: 15000 });

    // after a reload: still blocked, still a favourite, and the number is on Home's favourites
    await openThread(TOM, 'Message 3');
    await page.waitForSelector(byLabel('Unblock sender'), { visible: true, timeout: 15000 });
    await openCard();
    const card = await page.$eval(byTestId('contact-sheet'), (s) => s.innerText);
    for (const t of ['Blocked', 'Saved', 'Remove from Favorites', 'Unblock Sender'])
      assert.ok(card.includes(t), `the card shows ${t}: ${card}`);
    // unblocking needs no confirmation
    await pressInSheet('contact-sheet', 'Unblock Sender');
    await waitFor(async () => (await contactRecord('ct_2')).isBlocked === false, { what: 'the unblock to reach the service' });
    await page.waitForFunction(() => !document.querySelector('[aria-label="Unblock sender"]'), { polling: 100, timeout: 15000 });
    await press('Close contact details');

    await press('Go back');
    await page.waitForSelector(byTestId('tab-index'), { visible: true, timeout: 15000 });
    await page.click(byTestId('tab-index'));
    await page.waitForSelector(byLabel('Call +1 (512) 555-0145'), { visible: true, timeout: 20000 });
  });

  it('opens an image full screen; Save hands its address to a new browsing context, Copy link puts it on the clipboard', async () => {
    await openThread(PRIYA, 'Photo from today');
    const url = await page.$eval(`${byTestId('image-attachment')} img, img[data-testid="image-attachment"]`, (i) => i.src);
    assert.match(url, /^https:\/\/media\.storage\.localhost:8443\/fixture\/.+\/xray\.png\?/);
    await press('Image attachment');
    await page.waitForSelector(byTestId('image-viewer'), { visible: true, timeout: 10000 });
    // the picture itself, decoded, fitted into the screen
    await page.waitForFunction(
      (u) =>
        [...document.querySelectorAll('[data-testid="image-viewer"] img')].some((i) => i.src === u && i.complete && i.naturalWidth === 160),
      { polling: 100, timeout: 10000 },
      url,
    );
    const fit = await page.$eval('[data-testid="image-viewer"] img', (i) => {
      const r = i.parentElement.getBoundingClientRect();
      return { w: r.width, h: r.height, vw: innerWidth, vh: innerHeight };
    });
    assert.ok(fit.w <= fit.vw && fit.h <= fit.vh, `the picture fits the screen (${JSON.stringify(fit)})`);

    // Save / Share: the address goes to a new browsing context (the shell hands it to the default browser)
    const opened = new Promise((resolve) => chromium.browser.once('targetcreated', resolve));
    await press('Save or share');
    const target = await opened;
    assert.equal(target.url(), url);
    const tab = await target.page();
    // the storage answered the picture itself there (an error would be a JSON document)
    await tab.waitForFunction(() => document.contentType === 'image/png', { polling: 100, timeout: 10000 });
    // with that context in front the app's page has not the focus, and the browser refuses it the
    // clipboard: a press landing now is told the copy failed, never that it was done
    await waitFor(async () => !(await focused()), { what: 'the new browsing context to take the focus' });
    await press('Copy link');
    await waitFor(async () => (await dialogText(page)).includes('Could not copy this link.'), { what: 'the copy-failed notice' });
    await clickDialogButton(page, 'OK');
    await tab.close();

    // back in the app's window, once it has the focus again, Copy link pressed with the mouse copies
    await page.bringToFront();
    await waitFor(focused, { what: "the app's page to take the focus back" });
    const copyLink = await page.waitForSelector(byLabel('Copy link'), { visible: true, timeout: 15000 });
    await copyLink.click();
    await copyLink.dispose();
    await waitFor(async () => (await dialogText(page)).includes('The attachment link was copied to the clipboard.'), {
      what: 'the link-copied notice',
    });
    assert.equal(await clipboard(), url);
    // Escape answers the notice first, then closes the viewer
    await page.keyboard.press('Escape');
    await waitFor(async () => (await dialogText(page)) === '', { what: 'the notice to close' });
    assert.ok(await shown(byTestId('image-viewer')), 'the viewer stays open under the notice');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('[data-testid="image-viewer"]'), { polling: 100, timeout: 10000 });
    // the close button closes it too
    await press('Image attachment');
    await page.waitForSelector(byTestId('image-viewer'), { visible: true, timeout: 10000 });
    await press('Close image');
    await page.waitForFunction(() => !document.querySelector('[data-testid="image-viewer"]'), { polling: 100, timeout: 10000 });
  });

  it('plays the voice note to its end and back to the start, plays and pauses the clip, and copies the clip link', async () => {
    await openThread(PRIYA, 'A voice note and a short clip');
    const audio = () =>
      page.$eval(byTestId('audio-attachment'), (el) => ({
        label: el.getAttribute('aria-label'),
        text: el.innerText.trim(),
        time: el.querySelector('audio').currentTime,
        played: el.querySelector('audio').played.length,
      }));
    // nothing is loaded before the first press
    assert.deepEqual(await audio(), { label: 'Play audio', text: 'Audio', time: 0, played: 0 });
    await press('Play audio');
    await page.waitForFunction(
      () => document.querySelector('[data-testid="audio-attachment"]')?.getAttribute('aria-label') === 'Pause audio',
      { polling: 50, timeout: 10000 },
    );
    await waitFor(async () => /^0:0\d \/ 0:02$/.test((await audio()).text), { what: 'the position and duration' });
    // at its end the clip rewinds and shows as paused
    await page.waitForFunction(
      () => document.querySelector('[data-testid="audio-attachment"]')?.getAttribute('aria-label') === 'Play audio',
      { polling: 100, timeout: 15000 },
    );
    const ended = await audio();
    assert.equal(ended.time, 0);
    assert.equal(ended.text, '0:00 / 0:02');
    assert.ok(ended.played > 0, 'the clip really played');

    const video = () =>
      page.$eval(byTestId('video-attachment'), (el) => ({
        label: el.getAttribute('aria-label'),
        paused: el.querySelector('video').paused,
        time: el.querySelector('video').currentTime,
      }));
    assert.equal((await video()).label, 'Play video');
    // a click on the picture plays it once (its own controls and the bubble do not both toggle)
    await page.click(byTestId('video-attachment'));
    await waitFor(async () => (await video()).time > 0.1, { what: 'the clip to play' });
    await waitFor(async () => (await video()).label === 'Pause video', { what: 'the clip to show as playing' });
    assert.equal((await video()).paused, false);
    await page.click(byTestId('video-attachment'));
    await waitFor(async () => (await video()).label === 'Play video', { what: 'the clip to show as paused' });
    assert.equal((await video()).paused, true);
    // the keyboard's press on the focused control plays it too
    await page.focus(byTestId('video-attachment'));
    await page.keyboard.press('Enter');
    await waitFor(async () => !(await video()).paused, { what: 'the clip to play from the keyboard' });

    // the long press (a right-click here) offers the clip's options
    const clip = await page.$eval(`${byTestId('video-attachment')} video`, (v) => v.src);
    const menu = answerPrompts(['Copy link']);
    await page.click(byTestId('video-attachment'), { button: 'right' });
    assert.match((await menu)[0], /^Video options/);
    await waitFor(async () => (await dialogText(page)).includes('Link copied'), { what: 'the link-copied notice' });
    assert.equal(await clipboard(), clip);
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
    const olderAsked = async () =>
      (await received(threadApiPath(MARIA), since)).requests.filter((r) => byAlice(r) && r.method === 'GET' && /before/i.test(r.query));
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
    assert.ok(
      w.formerTop > w.listTop - 150 && w.formerTop < w.listTop + 250,
      `the formerly first message stays near the top (${JSON.stringify(w)})`,
    );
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
