// The front door in the real shell against the local stack, from a brand-new installation: sign-in
// → onboarding → Skip → Home with the greeting and the registered line; a restart goes straight
// to Home, while quitting on the last step without pressing it shows onboarding again. On More, the phone-link row makes the program the XDG default handler in the shell's
// own temporary XDG tree, where the build is not installed (as when started by scripts/run), and the update check answers from the stack's update host.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import {
  forgetKeychain,
  makeShellHome,
  quitShell,
  quitShellForgettingKeychain,
  shellBinary,
  shellSkipReason,
  sleep,
  startShell,
} from '../lib/shell.mjs';
import { clickText, control, openMore, signInWithEmail, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';
import { onOnboarding, pressOnboardingAction, swipeToLastStep, waitHome, waitOnboarding } from './support.mjs';

const skip = shellSkipReason();
const home = skip ? null : makeShellHome();
let shell = null;

function installDesktopEntry(id) {
  const dir = path.join(home.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(
    path.join(dir, id),
    `[Desktop Entry]\nType=Application\nName=${id}\nExec=/bin/true %u\nMimeType=x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/sips;\n`,
  );
}

const mimeapps = () => fs.readFileSync(path.join(home.XDG_CONFIG_HOME, 'mimeapps.list'), 'utf8');

const quit = quitShell;

after(() => quitShellForgettingKeychain(shell));

const rowText = (page) => page.evaluate(() => document.querySelector('[data-testid="default-handler-row"]')?.textContent ?? null);

describe('front door in the shell', { skip: skip ?? false }, () => {
  it('new installation: sign-in → onboarding → Skip → Home; a restart goes straight to Home', async () => {
    // another program holds phone links before Orvik is asked to take them; Orvik itself has no
    // desktop entry installed
    installDesktopEntry('other-dialer.desktop');
    fs.writeFileSync(
      path.join(home.XDG_CONFIG_HOME, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/tel=other-dialer.desktop\n',
    );

    shell = await startShell({ home });
    await waitForText(shell.page, 'Get started', 30000);
    // a brand-new home: the app's own start-up keys only, no onboarding mark
    assert.equal(await shell.page.evaluate(() => localStorage.getItem('@orvik_onboarding_seen')), null);
    await signInWithEmail(shell.page, 'alice@acme.test');
    await waitSignedIn(shell.page);
    await waitOnboarding(shell.page);
    await clickText(shell.page, 'Skip');
    await waitHome(shell.page, 'Alice');

    await quit(shell);
    shell = await startShell({ home });
    await waitHome(shell.page, 'Alice');
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await onOnboarding(shell.page), false);
  });

  it('makes the uninstalled build the XDG default for tel, sip and sips through an entry of its own, and the row then reads "Default"', async () => {
    const entry = path.join(home.XDG_DATA_HOME, 'applications', 'com.korvanet.orvik.desktop');
    assert.equal(fs.existsSync(entry), false);
    await openMore(shell.page);
    await waitFor(async () => (await rowText(shell.page)) === 'Make Orvik the default for phone links', {
      what: 'the handler row, not default',
    });
    await shell.page.click('[data-testid="default-handler-row"]');
    await waitFor(async () => (await rowText(shell.page)) === 'Make Orvik the default for phone linksDefault', {
      what: 'the "Default" badge',
    });
    const list = mimeapps();
    for (const scheme of ['tel', 'sip', 'sips'])
      assert.match(list, new RegExp(`x-scheme-handler/${scheme}=com\\.korvanet\\.orvik\\.desktop`), list);
    const written = fs.readFileSync(entry, 'utf8');
    // links go through the link handler built beside the program
    const linkHandler = path.join(path.dirname(fs.realpathSync(shellBinary())), 'orvik-phone-link');
    assert.ok(written.includes(`\nExec="${linkHandler}" %u\n`), written);
    assert.ok(written.includes('\nMimeType=x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/sips;\n'), written);
  });

  it('the update check asks the update host: up to date, then its failure', async () => {
    // the stack offers the build's own version: nothing newer
    await clickText(shell.page, 'Check for Updates');
    await waitForText(shell.page, 'Up to Date');
    await clickText(shell.page, 'OK');
    await control('POST', 'updater', { available: false });
    try {
      await clickText(shell.page, 'Check for Updates');
      await waitForText(shell.page, 'Update Check Failed');
      await waitForText(shell.page, "Orvik couldn't check for updates. If this keeps happening, download the latest version from");
      await clickText(shell.page, 'OK');
    } finally {
      await control('POST', 'updater', { available: true });
    }
  });

  it('closing on the last step without pressing it shows onboarding again; "Open Dialer" ends it', async () => {
    // another brand-new installation, with the keychain emptied so nobody is signed in
    await forgetKeychain(shell.page);
    await quit(shell);
    const second = makeShellHome();
    shell = await startShell({ home: second });
    await waitForText(shell.page, 'Get started', 30000);
    await signInWithEmail(shell.page, 'bob@acme.test');
    await waitOnboarding(shell.page);
    await swipeToLastStep(shell.page);
    await quit(shell);

    shell = await startShell({ home: second });
    await waitOnboarding(shell.page, 30000);
    await shell.page.waitForSelector('[aria-label="Step 1 of 3"]');
    await swipeToLastStep(shell.page);
    await pressOnboardingAction(shell.page, 'Open Dialer');
    await waitFor(
      () => shell.page.evaluate(() => location.pathname === '/calls/dialpad' && !document.querySelector('[aria-label="Skip onboarding"]')),
      {
        what: 'the dialpad',
      },
    );
    await quit(shell);

    shell = await startShell({ home: second });
    await waitHome(shell.page, 'Bob');
    await sleep(1500);
    assert.equal(await onOnboarding(shell.page), false);
  });
});
