// A dial link held by the frame while nobody is signed in wins over the session gate's redirect:
// a program started by a tel: link shows that number on the dialpad once the user signs in, and a
// start with a stored session goes straight to it instead of Home.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { makeShellHome, shellSkipReason, startShell } from '../lib/shell.mjs';
import { signInWithEmail, waitFor, waitForText } from '../session/support.mjs';

const skip = shellSkipReason();
const home = skip ? null : makeShellHome();
let shell = null;

async function quit(s) {
  await s.browser?.disconnect().catch(() => undefined);
  s.child.kill('SIGTERM');
  await waitFor(() => s.child.exitCode !== null || s.child.signalCode !== null, { what: 'the shell to exit' });
}

/** The digits the dialpad's display shows, once it is on screen. */
async function dialpadDigits(page) {
  const handle = await page.waitForSelector('[data-testid="dialpad-display"]', { visible: true, timeout: 30000 });
  await handle.dispose();
  return page.evaluate(() => document.querySelector('[data-testid="dialpad-display"]').textContent.replace(/\D/g, ''));
}

after(async () => {
  if (shell) await shell.stop().catch(() => undefined);
});

describe('dial links and the session gate in the shell', { skip: skip ?? false }, () => {
  it('a link that starts the program signed out opens the dialpad after sign-in', async () => {
    shell = await startShell({ home, args: ['tel:+15551234567'] });
    await waitForText(shell.page, 'Get started', 30000);
    // the first-run tour would cover the dialpad; it has its own tests
    await shell.page.evaluate(() => localStorage.setItem('@orvik_onboarding_seen', '1'));
    await signInWithEmail(shell.page, 'alice@acme.test');
    await waitFor(async () => (await dialpadDigits(shell.page)) === '15551234567', {
      timeout: 30000,
      what: 'the dialpad with the link',
    }).catch(async (e) => {
      console.log(shell.page.url(), await shell.page.evaluate(() => document.body.innerText.slice(0, 500)));
      throw e;
    });
    assert.match(shell.page.url(), /\/calls\/dialpad/);
  });

  it('a link that starts the program with a stored session opens the dialpad, not Home', async () => {
    await quit(shell);
    shell = await startShell({ home, args: ['sip:+15557654321@acme.test'] });
    await waitFor(async () => (await dialpadDigits(shell.page)) === '15557654321', { timeout: 30000, what: 'the dialpad with the link' });
    // the gate did not replace it with Home on its way
    assert.match(shell.page.url(), /\/calls\/dialpad/);
    assert.equal(await dialpadDigits(shell.page), '15557654321');
  });
});
