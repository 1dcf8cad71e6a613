// What assistive technology is told about a control in the real shell: a hint (accessibilityHint,
// which React Native for Web drops) reaches the web view's accessibility tree as the control's
// description, on the screens of a user who signs in on a brand-new installation.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { byLabel, byTestId } from '../calls/support.mjs';
import { APP_ORIGIN, makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import { control, signInWithEmail, skipOnboarding, waitSignedIn } from '../session/support.mjs';
import { ROUTES, closeOpenLayers, installRouter, openRoute } from './screens.mjs';

const skip = shellSkipReason();
const MARIA = '+15125550123:+15125550100';
const FIXTURE = JSON.parse(fs.readFileSync(new URL('../../../devstack/fixtures/fixture.json', import.meta.url), 'utf8'));
const reminder = FIXTURE.templates.find((t) => t.name === 'Appointment reminder');
let shell;

before(async () => {
  if (skip) return;
  assert.equal((await control('GET', 'health')).status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  shell = await startShell({ home: makeShellHome() });
  const page = shell.page;
  await page.goto(`${APP_ORIGIN}/`);
  await signInWithEmail(page, 'bob@acme.test');
  await waitSignedIn(page, 30000);
  await skipOnboarding(page);
  await installRouter(page);
});
after(async () => {
  await shell?.stop();
  await control('POST', 'reset');
});

/** The name and description the accessibility tree gives the control `selector` finds on the screen on top (screens kept beneath are inert). */
async function told(page, selector) {
  const handle = await page.waitForFunction(
    (sel) =>
      [...document.querySelectorAll(sel)].filter((e) => e.getClientRects().length > 0 && !e.closest('[inert],[aria-hidden="true"]')).pop(),
    { timeout: 20000, polling: 100 },
    selector,
  );
  try {
    const node = await page.accessibility.snapshot({ root: handle, interestingOnly: false });
    return { name: node?.name ?? '', description: node?.description ?? '' };
  } finally {
    await handle.dispose();
  }
}

describe('a hint reaches assistive technology as the description of its control', { skip: skip ?? false }, () => {
  // screen (as the screen sweep opens it), the control, the hint it carries, and what brings it up there
  const typeDigits = (page) => page.keyboard.type('55');
  const CASES = [
    ['Calls › Dialpad', byTestId('dialpad-backspace'), 'Press and hold, or press Escape on the keyboard, to clear the number', typeDigits],
    ['More', 'input[role="switch"][aria-label="Wi-Fi Only Calling"]', 'Prevents VoIP calls over cellular data'],
    ['Profile', 'input[aria-label="Email"]', 'Email can only be changed in Quorvel'],
    ['Messages › SMS', byTestId(`conversation-row-${MARIA}`), 'Opens the conversation'],
    ['Conversation', '[role="button"][aria-label^="Maria Lopez, "]', 'Shows contact details'],
    ['Contact details sheet', `[role="button"]${byLabel('SMS')}`, 'Returns to the conversation'],
    ['Templates sheet', byLabel(`Insert template ${reminder.name}`), reminder.body],
    ['Messages › Fax', byTestId('fax-row-fax_1'), 'Opens the fax'],
    [
      'Calls › Voicemail',
      `${byTestId('voicemail-row-vm_1002_1')} [role="button"][aria-expanded="false"]`,
      'Shows the player and transcript',
    ],
    ['Follow-ups', '[role="link"][aria-label^="Call Maria back about the estimate"]', 'Opens the call'],
  ];
  for (const [screen, selector, hint, bringUp] of CASES) {
    it(`${screen}: "${hint}"`, async () => {
      const page = shell.page;
      // a sheet the case before opened is closed as a keyboard user closes it
      assert.ok(await closeOpenLayers(page), 'nothing is left open over the screen');
      await openRoute(
        page,
        ROUTES.find((r) => r.name === screen),
      );
      await bringUp?.(page);
      const { name, description } = await told(page, selector);
      assert.equal(description, hint, `the control "${name}" is described as the hint says`);
    });
  }
});
