// The session inside the real shell against the local stack: tokens land in the system keychain,
// a restart stays signed in from the keychain, an offline start recovers while the window is
// hidden (the program lives on in the menu bar), switching organisation moves the line to the
// other organisation's extension, and signing out empties the keychain.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { APP_ORIGIN, makeShellHome, quitShell, quitShellForgettingKeychain, shellSkipReason, startShell } from '../lib/shell.mjs';
import { waitBinding } from '../telephony/support.mjs';
import {
  failNext,
  openMore,
  signInWithEmail,
  signOutFromMore,
  skipOnboarding,
  switchOrganization,
  waitFor,
  waitForText,
  waitSignedIn,
} from './support.mjs';

const skip = shellSkipReason();
const home = skip ? null : makeShellHome();
let shell = null;

const secret = (page, key) => page.evaluate((k) => window.__ORVIK__.invoke('secret_get', { key: k }), key);

const quit = quitShell;

after(() => quitShellForgettingKeychain(shell));

describe('session in the shell', { skip: skip ?? false }, () => {
  it('keeps the tokens in the keychain and stays signed in after a restart', async () => {
    shell = await startShell({ home });
    await waitForText(shell.page, 'Get started', 30000);
    await signInWithEmail(shell.page, 'alice@acme.test');
    await waitSignedIn(shell.page);
    await skipOnboarding(shell.page);
    const access = await secret(shell.page, 'orvik_jwt_token');
    const refresh = await secret(shell.page, 'orvik_refresh_token');
    assert.match(access, /^[\w-]+\.[\w-]+\.[\w-]+$/);
    assert.ok(refresh);

    await quit(shell);
    shell = await startShell({ home });
    await waitSignedIn(shell.page, 30000);
    assert.equal(await secret(shell.page, 'orvik_refresh_token'), refresh);
  });

  it('starts offline without network and signs in while the window is hidden', async () => {
    // the restore after a fresh load of the start route finds no network three times; the retry 5 s later gets through
    await failNext(shell.page, '/auth/session', { count: 3, status: 'offline' });
    await shell.page.goto(`${APP_ORIGIN}/`);
    await waitForText(shell.page, "You're offline. Calls will resume when you reconnect.", 30000);
    // closing the window only hides it
    await shell.page.evaluate(() => window.__ORVIK__.invoke('plugin:window|close').catch(() => undefined));
    await waitFor(() => shell.page.evaluate(() => document.visibilityState === 'hidden'), { what: 'the hidden window' });
    await waitSignedIn(shell.page, 30000);
    assert.equal(await shell.page.evaluate(() => document.visibilityState), 'hidden');
  });

  it('switches organisation, then signs out with both keychain items gone', async () => {
    // a fresh start brings the hidden window back
    await quit(shell);
    shell = await startShell({ home });
    await waitSignedIn(shell.page, 30000);
    await waitBinding(1001, true);
    await openMore(shell.page);
    await switchOrganization(shell.page, 'Acme Dental', 'Birch Legal');
    // the line follows the organisation to its extension there
    await waitBinding(2001, true);
    await waitBinding(1001, false);

    await signOutFromMore(shell.page);
    assert.equal(await secret(shell.page, 'orvik_jwt_token'), null);
    assert.equal(await secret(shell.page, 'orvik_refresh_token'), null);
    await waitBinding(2001, false);

    await quit(shell);
    shell = await startShell({ home });
    await waitForText(shell.page, 'Sign in with email', 30000);
    assert.equal(await shell.page.$('[data-testid^="tab-"]'), null);
  });
});
