jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import { QueryClientProvider } from '@tanstack/react-query';
import React, { act, useState } from 'react';

import { flush, renderDom } from '../../../ui/testing/testDom';
import { smsKeys } from '../../queries/keys';
import { resetStandIn } from '../../testing/frameStandIn';
import { testQueryClient } from '../../testing/hookHost';
import type { OrgUser } from '../../types';
import { MessageComposer } from './MessageComposer';

const user = (id: string, firstName: string, lastName: string): OrgUser => ({
  id,
  firstName,
  lastName,
  email: `${firstName.toLowerCase()}@ac.io`,
  role: 'member',
});
const TEAM = [user('u_jo', 'Jo', 'Smith'), user('u_erin', 'Erin', 'Evans'), user('u_eve', 'Eve', 'Stone'), user('u_bob', 'Bob', 'Hill')];

beforeEach(resetStandIn);

async function openComposer() {
  const qc = testQueryClient();
  qc.setQueryData(smsKeys.orgUsers, TEAM);
  const sent: { isNote: boolean; mentions: string[] }[] = [];
  let text = '';
  function Host() {
    const [value, setValue] = useState('');
    text = value;
    return <MessageComposer value={value} onChangeText={setValue} onSend={(_i, isNote, mentions) => sent.push({ isNote, mentions })} />;
  }
  const r = await renderDom(
    <QueryClientProvider client={qc}>
      <Host />
    </QueryClientProvider>,
  );
  await r.click(r.byLabel('Note'));
  const field = () => r.container.querySelector('textarea')!;
  return { r, sent, field, text: () => text };
}

/**
 * Types the way the web view delivers a key: the input event first, with the new text and the caret
 * after it on the field, and the selection event only afterwards.
 */
async function typeKeys(field: () => HTMLTextAreaElement, keys: string) {
  for (const key of keys) {
    await act(async () => {
      const el = field();
      const at = el.selectionEnd;
      const next = el.value.slice(0, at) + key + el.value.slice(at);
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(el, next);
      el.setSelectionRange(at + 1, at + 1);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => {
      field().dispatchEvent(new Event('select', { bubbles: true }));
    });
  }
}

const suggested = () =>
  [...document.querySelectorAll('[aria-label="Mention a teammate"] [role="button"]')].map((b) => b.getAttribute('aria-label'));

describe('mentions in a note', () => {
  it('lists the teammates matching what was typed up to the caret, not one key behind', async () => {
    const { r, field } = await openComposer();
    await typeKeys(field, 'Ask @e');
    expect(suggested()).toEqual(['Mention Erin Evans', 'Mention Eve Stone']);
    await typeKeys(field, 'r');
    expect(suggested()).toEqual(['Mention Erin Evans']);
    r.unmount();
  });

  it('replaces "@jo" by "@Jo Smith " with the caret after it and the focus kept, and typing goes on there', async () => {
    const { r, field, text, sent } = await openComposer();
    await typeKeys(field, 'Call @jo');
    // the press moves the focus to the suggestion, as a click does
    const pick = document.querySelector<HTMLElement>('[aria-label="Mention Jo Smith"]')!;
    await act(async () => pick.focus());
    expect(document.activeElement).not.toBe(field());
    await r.click(pick);
    await flush();
    expect(text()).toBe('Call @Jo Smith ');
    expect(document.activeElement).toBe(field());
    expect([field().selectionStart, field().selectionEnd]).toEqual([15, 15]);
    expect(suggested()).toEqual([]);

    await typeKeys(field, 'now');
    expect(text()).toBe('Call @Jo Smith now');
    await r.click(r.byLabel('Post internal note'));
    expect(sent).toEqual([{ isNote: true, mentions: ['u_jo'] }]);
    r.unmount();
  });

  it('a mention chosen in the middle of the text keeps what follows it', async () => {
    const { r, field, text } = await openComposer();
    await typeKeys(field, 'Hi  today');
    await act(async () => field().setSelectionRange(3, 3));
    await act(async () => void field().dispatchEvent(new Event('select', { bubbles: true })));
    await typeKeys(field, '@bo');
    expect(suggested()).toEqual(['Mention Bob Hill']);
    await r.click(document.querySelector('[aria-label="Mention Bob Hill"]'));
    await flush();
    expect(text()).toBe('Hi @Bob Hill  today');
    expect(field().selectionEnd).toBe(13);
    r.unmount();
  });
});
