jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));
jest.mock('expo-router', () => ({ useRouter: () => ({ push: jest.fn(), back: jest.fn(), replace: jest.fn(), canGoBack: () => true }) }));

import { act } from 'react';

import { useOrgUsers } from '../../queries/directory';
import { resetStandIn, standIn } from '../../testing/frameStandIn';
import { mountHook } from '../../testing/hookHost';
import type { ConversationDetail } from '../../types';
import { useConversationActions } from './useConversationActions';

const ID = '+15125550123:+15125550100';
const dialog = () => document.getElementById('orvik-web-dialog-host')?.textContent ?? '';
const USERS = [
  { id: 'usr_bob', first_name: 'Bob', last_name: 'Baker', email: 'bob@acme.test' },
  { id: 'usr_jo', first_name: 'Jo', last_name: 'Smith', email: 'jo@acme.test' },
];

/** Each assignment and claim waits until the test answers it, in any order. */
const writes: { path: string; body: unknown; answer: (ok: boolean) => void }[] = [];
let answers: string[] = [];
beforeEach(() => {
  resetStandIn();
  writes.length = 0;
  document.getElementById('orvik-web-dialog-host')?.remove();
  standIn.route = (call) => {
    if (call.path.endsWith('/users')) return { data: USERS };
    return new Promise((resolve, reject) =>
      writes.push({ path: call.path, body: call.body, answer: (ok) => (ok ? resolve({ data: {} }) : reject(new Error('refused'))) }),
    );
  };
  // the options menus are the web view's own numbered prompt: answer them in turn
  jest.spyOn(window, 'prompt').mockImplementation(() => answers.shift() ?? null);
});
afterEach(() => jest.restoreAllMocks());

async function mountActions(detail: Partial<ConversationDetail> = {}) {
  const h = await mountHook(() => ({
    users: useOrgUsers().data,
    actions: useConversationActions({
      id: ID,
      title: 'Maria Lopez',
      contact: undefined,
      detail: detail as ConversationDetail,
      muted: false,
      archived: false,
      spam: false,
      blocked: false,
      currentUserId: 'u_alice',
      openTags: () => undefined,
    }),
  }));
  // the assignment menu lists the organisation's users once they have loaded
  for (let i = 0; i < 20 && !h.result.current.users; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
  expect(h.result.current.users).toHaveLength(2);
  /** Options › Assign… › the choice numbered `n` of the assignment menu. */
  const choose = async (n: number) => {
    answers = ['1', String(n)];
    await act(async () => h.result.current.actions.openOptions());
  };
  const answer = async (i: number, ok: boolean) => {
    await act(async () => writes[i].answer(ok));
    await h.flush();
  };
  return { h, choose, answer };
}

describe('assignment alerts when a second write starts before the first answers', () => {
  // the assignment menu: 1 Claim, 2 Bob Baker, 3 Jo Smith
  it.each<[string, [boolean, boolean], [string, string]]>([
    ['both succeed', [true, true], ['Assigned to Bob Baker', 'Assigned to Jo Smith']],
    ['the first fails', [false, true], ['Could not assign this conversation.', 'Assigned to Jo Smith']],
    ['the second fails', [true, false], ['Assigned to Bob Baker', 'Could not assign this conversation.']],
  ])('%s: each answer shows its own alert', async (_name, [first, second], [firstText, secondText]) => {
    const { h, choose, answer } = await mountActions();
    await choose(2);
    await choose(3);
    expect(writes.map((w) => w.body)).toEqual([{ userId: 'usr_bob' }, { userId: 'usr_jo' }]);
    await answer(0, first);
    expect(dialog()).toContain(firstText);
    await answer(1, second);
    expect(dialog()).toContain(secondText);
    h.unmount();
  });

  it('a claim and then an unassignment each tell their failure, the first answering last', async () => {
    const { h, choose, answer } = await mountActions({ assignedUserId: 'usr_bob' });
    // assigned to Bob: 1 Claim, 2 ✓ Bob Baker, 3 Jo Smith, 4 Unassign
    await choose(1);
    await choose(1);
    await choose(4);
    expect(writes.map((w) => w.path.split('/').pop())).toEqual(['claim', 'claim', 'assign']);
    await answer(2, false);
    expect(dialog()).toContain('Could not unassign this conversation.');
    await answer(1, true);
    await answer(0, false);
    expect(dialog()).toContain('Could not claim this conversation.');
    h.unmount();
  });
});
