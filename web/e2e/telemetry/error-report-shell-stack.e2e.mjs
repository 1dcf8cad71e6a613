// Error reports from the real shell reach the stand-in's error-tracking ingest: from a brand-new
// profile, an error nothing in the page catches arrives as an event with its message, its stack and
// the build it came from.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { makeShellHome, quitShellForgettingKeychain, shellSkipReason, startShell } from '../lib/shell.mjs';
import { control, waitFor, waitForText } from '../session/support.mjs';

const skip = shellSkipReason();
let shell = null;

after(() => quitShellForgettingKeychain(shell));

const eventsWith = async (text) => {
  const { body } = await control('GET', 'ingest');
  return body.envelopes
    .flatMap((e) => e.items)
    .filter((i) => i.type === 'event' && i.payload?.exception?.values?.some((v) => v.value?.includes(text)));
};

describe('error reports from the shell', { skip: skip ?? false }, () => {
  it('sends an uncaught error to the ingest, with its stack and the build it came from', async () => {
    shell = await startShell({ home: makeShellHome() });
    await waitForText(shell.page, 'Get started', 30000);
    await control('DELETE', 'ingest');

    const text = `uncaught probe ${Date.now()}`;
    await shell.page.evaluate((t) => {
      setTimeout(() => {
        throw new Error(t);
      });
    }, text);

    const [event] = await waitFor(
      async () => {
        const found = await eventsWith(text);
        return found.length ? found : null;
      },
      { timeout: 20000, what: 'the error event at the ingest' },
    );
    const { payload } = event;
    const exception = payload.exception.values.find((v) => v.value.includes(text));
    assert.equal(exception.type, 'Error');
    assert.equal(exception.mechanism?.handled, false);
    assert.ok(exception.stacktrace?.frames?.length > 0, 'the event carries the stack');
    assert.match(payload.release, /\+embedded$/);
    assert.equal(payload.dist, 'desktop');
    assert.equal(payload.environment, 'production');
  });
});
