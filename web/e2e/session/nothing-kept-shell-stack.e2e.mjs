// What the real shell leaves on disk once a user has signed in, worked (line, inbox, a thread,
// recents, voicemail), signed out and quit: no answer of the service anywhere under the profile —
// not the SIP password, not the TURN credential, not a message or a voicemail transcription, and
// no cached entry for any of the service's addresses.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { makeShellHome, quitShell, quitShellForgettingKeychain, shellSkipReason, startShell } from '../lib/shell.mjs';
import { navigate } from '../history/voicemail-support.mjs';
import { openRecents } from '../history/support.mjs';
import { openConversation, openInbox } from '../messaging/support.mjs';
import { waitBinding } from '../telephony/support.mjs';
import {
  API_HOST,
  control,
  openMore,
  signInWithEmail,
  signOutFromMore,
  skipOnboarding,
  waitFor,
  waitForText,
  waitSignedIn,
} from './support.mjs';

const skip = shellSkipReason();
let shell = null;
after(async () => {
  await quitShellForgettingKeychain(shell);
  if (shell) fs.rmSync(shell.home.root, { recursive: true, force: true });
});

/** Every answer of the service the page receives: its path and its text. */
function recordAnswers(page) {
  const answers = [];
  page.on('response', async (response) => {
    const url = new URL(response.url());
    if (url.hostname !== API_HOST || !url.pathname.startsWith('/v2/portal/')) return;
    try {
      answers.push({ path: url.pathname, method: response.request().method(), text: await response.text() });
    } catch {
      // an answer without a body (a preflight, a redirect)
    }
  });
  return answers;
}

/** The string values under `key` anywhere in a JSON document. */
function valuesOf(value, key, out = []) {
  if (Array.isArray(value)) value.forEach((v) => valuesOf(v, key, out));
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) {
      if (k === key && typeof v === 'string') out.push(v);
      else valuesOf(v, key, out);
    }
  }
  return out;
}

function parsed(answer) {
  try {
    return JSON.parse(answer.text);
  } catch {
    return null;
  }
}

/** What must not be on disk, named by what it is. */
function secretsIn(answers) {
  const found = new Map();
  const add = (what, texts, min = 8) => {
    for (const t of texts) if (t.length >= min) found.set(t, what);
  };
  for (const a of answers) {
    const doc = parsed(a);
    if (a.path.endsWith('/vorn/my/sip-credentials')) add('the SIP password', valuesOf(doc, 'authPassword'));
    if (a.path.endsWith('/vorn/my/turn-credentials')) add('the TURN credential', valuesOf(doc, 'credential'));
    if (a.path.includes('/messages/')) add('a message', [...valuesOf(doc, 'body'), ...valuesOf(doc, 'lastMessage')], 10);
    if (a.path.includes('voicemail')) add('a voicemail transcription', valuesOf(doc, 'transcription'), 12);
    // An entry of a disk cache is keyed by its address.
    if (a.method === 'GET') found.set(`https://${API_HOST}:8443${a.path}`, `the cached answer of ${a.path}`);
  }
  return found;
}

function filesUnder(dir) {
  return fs
    .readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile())
    .map((e) => path.join(e.parentPath ?? e.path, e.name));
}

describe('what the shell keeps on disk', { skip: skip ?? false }, () => {
  it('holds no answer of the service after a sign-in, a working session, sign-out and quit', async () => {
    // The stack's base data: earlier tests may have moved or removed the conversation.
    assert.equal((await control('POST', 'reset')).status, 200);
    shell = await startShell({ home: makeShellHome() });
    const answers = recordAnswers(shell.page);
    await waitForText(shell.page, 'Get started', 30000);
    await signInWithEmail(shell.page, 'alice@acme.test');
    await waitSignedIn(shell.page);
    await skipOnboarding(shell.page);
    await waitBinding(1001, true);
    await openRecents(shell.page);
    await navigate(shell.page, '/calls/voicemail');
    await waitFor(() => answers.some((a) => a.path.includes('voicemail')), { what: 'the voicemail list' });
    await openInbox(shell.page);
    await openConversation(shell.page, '+15125550123:+15125550100');
    await navigate(shell.page, '/more');
    await openMore(shell.page);
    await signOutFromMore(shell.page);
    await waitBinding(1001, false);
    await quitShell(shell);

    const secrets = secretsIn(answers);
    const kinds = new Set(secrets.values());
    for (const what of ['the SIP password', 'the TURN credential', 'a message', 'a voicemail transcription'])
      assert.ok(kinds.has(what), `the session received ${what}: ${[...kinds].join(', ')}`);

    const kept = [];
    for (const file of filesUnder(shell.home.root)) {
      const bytes = fs.readFileSync(file);
      for (const [text, what] of secrets) {
        if (bytes.includes(Buffer.from(text, 'utf8')) || bytes.includes(Buffer.from(text, 'utf16le')))
          kept.push(`${what} in ${path.relative(shell.home.root, file)}`);
      }
    }
    assert.deepEqual([...new Set(kept)], []);
  });
});
