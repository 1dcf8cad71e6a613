jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
jest.mock('expo-router', () => ({ useRouter: () => ({ push: jest.fn() }) }));

import { act } from 'react';

import type { ThreadData } from '../../cachePatches';
import { smsKeys } from '../../queries/keys';
import { apiError, resetStandIn, standIn } from '../../testing/frameStandIn';
import { mountHook } from '../../testing/hookHost';
import type { SmsMessage } from '../../types';
import { useSendFlow } from './useSendFlow';

const ID = '+15125550123:+15125550100';
const dialog = () => document.getElementById('orvik-web-dialog-host')?.textContent ?? '';

/** Each send waits until the test answers it, in any order. */
const pending: { body: unknown; answer: (ok: boolean) => void }[] = [];
beforeEach(() => {
  resetStandIn();
  pending.length = 0;
  document.getElementById('orvik-web-dialog-host')?.remove();
  standIn.route = (call) => {
    if (!call.path.endsWith('/send')) return { data: {} };
    return new Promise((resolve, reject) =>
      pending.push({ body: call.body, answer: (ok) => (ok ? resolve({ data: {} }) : reject(apiError(500, 'SERVER_ERROR'))) }),
    );
  };
});

const failed = (id: string, body: string) =>
  ({ id, conversationId: ID, direction: 'outbound', body, status: 'failed', createdAt: '2026-01-05T10:00:00Z', media_urls: [], isInternalNote: false, mentions: [] }) as unknown as SmsMessage;

async function mountFlow() {
  const restored: string[] = [];
  const resent = jest.fn();
  const h = await mountHook(() => useSendFlow({ id: ID, contactPhone: '+15125550123', title: 'Maria Lopez', onResent: resent }));
  h.qc.setQueryData<ThreadData>(smsKeys.thread(ID), {
    pages: [{ conversation: {} as never, contact: {} as never, messages: [failed('m9', 'Earlier one')] }],
    pageParams: [undefined],
  });
  const send = (text: string) => act(async () => h.result.current.sendNew(text, [], false, [], (t) => restored.push(t)));
  const answer = async (i: number, ok: boolean) => {
    await act(async () => pending[i].answer(ok));
    await h.flush();
  };
  return { h, restored, resent, send, answer };
}

describe('sending from the conversation', () => {
  it('a send that fails while a later one (a retry) is still on its way shows its dialog and gives its text back', async () => {
    const { h, restored, resent, send, answer } = await mountFlow();
    await send('First try');
    expect(h.result.current.isSending).toBe(true);
    await act(async () => h.result.current.retry(failed('m9', 'Earlier one')));
    expect(resent).toHaveBeenCalled();
    expect(pending.map((p) => (p.body as { message: string }).message)).toEqual(['First try', 'Earlier one']);

    // the first fails while the retry is in flight
    await answer(0, false);
    expect(dialog()).toContain('Server error');
    expect(restored).toEqual(['First try']);
    // still busy: the retry has not answered
    expect(h.result.current.isSending).toBe(true);
    await answer(1, true);
    expect(h.result.current.isSending).toBe(false);
    h.unmount();
  });

  it('a retry that fails after a later send succeeded still shows its dialog', async () => {
    const { h, restored, send, answer } = await mountFlow();
    await act(async () => h.result.current.retry(failed('m9', 'Earlier one')));
    await send('Second');
    await answer(1, true);
    expect(h.result.current.isSending).toBe(true);
    await answer(0, false);
    expect(dialog()).toContain('Server error');
    // a retry's text stays on its failed message, not in the composer
    expect(restored).toEqual([]);
    expect(h.result.current.isSending).toBe(false);
    h.unmount();
  });

  it('a retried message leaves the thread, and stays out of it once the service sends it again', async () => {
    const { h, answer } = await mountFlow();
    await act(async () => h.result.current.retry(failed('m9', 'Earlier one')));
    const ids = () => h.qc.getQueryData<ThreadData>(smsKeys.thread(ID))!.pages.flatMap((p) => p.messages.map((m) => m.id));
    expect(ids()).not.toContain('m9');
    await answer(0, true);
    const { withoutRetired } = await import('../../retiredMessages');
    // the refetched thread holds the service's failed original beside the resent copy
    expect(withoutRetired(ID, [failed('m9', 'Earlier one'), failed('m10', 'Earlier one')]).map((m) => m.id)).toEqual(['m10']);
    expect(withoutRetired('another', [failed('m9', 'x')]).map((m) => m.id)).toEqual(['m9']);
    h.unmount();
  });
});
