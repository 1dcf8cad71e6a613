// The service's answers inside the real shell against the local stack: signed in, with the
// directory and the voicemail box read, none of them is left in the engine's HTTP cache on the
// profile's disk once the program has ended (the query cache keeps them, in memory only).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { forgetKeychain, makeShellHome, quitShell, quitShellForgettingKeychain, shellSkipReason, startShell } from '../lib/shell.mjs';
import { signInShell } from '../calls/support.mjs';
import { waitFor } from './support.mjs';

const skip = shellSkipReason();
const home = skip ? null : makeShellHome();
let shell = null;

after(async () => {
  await quitShellForgettingKeychain(shell);
  if (home) fs.rmSync(home.root, { recursive: true, force: true });
});

/** Every file under dir, with its path. */
function filesUnder(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? filesUnder(p) : e.isFile() ? [p] : [];
  });
}

describe('the service’s answers and the engine’s HTTP cache', { skip: skip ?? false }, () => {
  it('keeps no answer of the service on disk', async () => {
    shell = await startShell({ home });
    const page = await signInShell(shell, 'alice@acme.test');
    // the Calls badge reads the voicemail box and the names come from the directory: both are read
    // at sign-in, with nothing opened
    const read = (p) => page.evaluate((q) => performance.getEntriesByType('resource').some((e) => e.name.includes(q) && e.responseEnd > 0), p);
    await waitFor(async () => (await read('/v2/portal/vorn/voicemail/messages')) && (await read('/v2/portal/vorn/extensions')), {
      timeout: 30000,
      what: 'the voicemail box and the directory read',
    });
    // ended the usual way, so the engine has written out whatever it keeps
    await forgetKeychain(page);
    await quitShell(shell);

    const caches = fs
      .readdirSync(home.XDG_DATA_HOME, { recursive: true })
      .map((f) => path.join(home.XDG_DATA_HOME, String(f)))
      .filter((f) => path.basename(f) === 'webengine-cache' && fs.statSync(f).isDirectory());
    assert.equal(caches.length, 1, 'the profile has its HTTP cache');
    const kept = filesUnder(caches[0]).filter((f) => fs.readFileSync(f).includes('/v2/portal/'));
    assert.deepEqual(kept.map((f) => path.relative(caches[0], f)), []);
  });
});
