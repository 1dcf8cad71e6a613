jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
jest.mock('expo-router', () => ({ useRouter: () => ({ push: jest.fn() }) }));

import { act } from 'react';

import type { ThreadData } from '../../cachePatches';
import { smsKeys } from '../../queries/keys';
import { apiError, resetStandIn, standIn } from '../../testing/frameStandIn';
import { mountHook } from '../../testing/hookHost';
import type { SmsMessage } from '../../types';
import { useComposerDraft } from './useComposerDraft';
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
  ({
    id,
    conversationId: ID,
    direction: 'outbound',
    body,
    status: 'failed',
    createdAt: '2026-01-05T10:00:00Z',
    media_urls: [],
    isInternalNote: false,
    mentions: [],
  }) as unknown as SmsMessage;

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

describe('the composer after a failed send and its retry', () => {
  /** The screen's wiring: the composer's draft and the send flow. */
  async function mountScreenFlow() {
    const h = await mountHook(() => {
      const draft = useComposerDraft();
      const flow = useSendFlow({
        id: ID,
        contactPhone: '+15125550123',
        title: 'Maria Lopez',
        onRetried: (m) => draft.resent(m.idempotencyKey),
      });
      return { draft, flow };
    });
    h.qc.setQueryData<ThreadData>(smsKeys.thread(ID), {
      pages: [{ conversation: {} as never, contact: {} as never, messages: [failed('m9', 'Earlier one')] }],
      pageParams: [undefined],
    });
    const answer = async (i: number, ok: boolean) => {
      await act(async () => pending[i].answer(ok));
      await h.flush();
    };
    /** Types, sends and has the send fail: the text is back in the composer, its message failed. */
    const failSend = async (text: string) => {
      await act(async () => h.result.current.draft.change(text));
      await act(async () => {
        h.result.current.draft.clear();
        h.result.current.flow.sendNew(text, [], false, [], h.result.current.draft.giveBack);
      });
      await answer(pending.length - 1, false);
      expect(h.result.current.draft.text).toBe(text);
      const thread = h.qc.getQueryData<ThreadData>(smsKeys.thread(ID))!;
      return thread.pages.flatMap((p) => p.messages).find((m) => m.body === text && m.status === 'failed')!;
    };
    const retry = (m: SmsMessage) => act(async () => h.result.current.flow.retry(m));
    return { h, answer, failSend, retry };
  }

  it('a retry of the failed text that goes through empties the composer that still holds it', async () => {
    const { h, answer, failSend, retry } = await mountScreenFlow();
    const m = await failSend('See you at 3');
    await retry(m);
    expect(h.result.current.draft.text).toBe('See you at 3');
    await answer(1, true);
    expect(h.result.current.draft.text).toBe('');
    h.unmount();
  });

  it.each<[string, (d: ReturnType<typeof useComposerDraft>) => void, boolean, string]>([
    ['edited before the retry answered', (d) => d.change('See you at 3!'), true, 'See you at 3!'],
    ['typed over the same text before the retry answered', (d) => d.change('See you at 3'), true, 'See you at 3'],
    ['untouched, the retry refused', () => undefined, false, 'See you at 3'],
  ])('the composer keeps its text when %s', async (_name, meanwhile, ok, kept) => {
    const { h, answer, failSend, retry } = await mountScreenFlow();
    const m = await failSend('See you at 3');
    await retry(m);
    await act(async () => meanwhile(h.result.current.draft));
    await answer(1, ok);
    expect(h.result.current.draft.text).toBe(kept);
    h.unmount();
  });

  it('a retry of another failed message leaves the given-back text alone', async () => {
    const { h, answer, failSend, retry } = await mountScreenFlow();
    await failSend('See you at 3');
    await retry(failed('m9', 'Earlier one'));
    await answer(1, true);
    expect(h.result.current.draft.text).toBe('See you at 3');
    h.unmount();
  });
});
