import React from 'react';

import { infoAlert } from '../../ui/alerts';
import { answerRequests, apiError, stand } from '../testing/servicesStandIn';
import { cleanup, renderWithClient, settle } from '../testing/render';
import { CallFollowUpsPanel } from './CallFollowUpsPanel';
import FollowUpsScreen, { PLAN_NOTICE } from './FollowUpsScreen';

jest.mock('lucide-react-native', () => require('../../telephony/testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../services', () => require('../testing/servicesStandIn').services);
jest.mock('../../ui/alerts', () => ({ infoAlert: jest.fn() }));
const mockRouter = { push: jest.fn() };
jest.mock('expo-router', () => ({
  useRouter: () => mockRouter,
  useFocusEffect: (cb: () => void) => jest.requireActual('react').useEffect(() => cb(), [cb]),
}));

const ROW = {
  followUp: { id: 'fu_1', text: "Move Maria's cleaning", done: false, source: 'ai' },
  callUniqueid: 'cdr 1/a',
  callCaller: null,
  callCallee: '5125550123',
  callRecordedAt: new Date(Date.now() - 3 * 3600_000).toISOString(),
};

afterEach(cleanup);
beforeEach(() => {
  jest.clearAllMocks();
  stand.products = ['vorn'];
});

describe('follow-ups tab', () => {
  it.each([
    ['a plan without the feature', { data: { features: { aiNlp: false } } }],
    ['a limits answer without features', { data: { plan: 'basic' } }],
  ])('shows the plan notice for %s and reads no list', async (_n, limits) => {
    answerRequests([[/vorn\/limits$/, limits]]);
    const r = await renderWithClient(<FollowUpsScreen />);
    expect(r.text()).toContain(PLAN_NOTICE);
    expect(stand.request.mock.calls.map((c) => c[0])).toEqual(['/v2/portal/vorn/limits']);
  });

  it('reads nothing without the telephony product', async () => {
    stand.products = [];
    const r = await renderWithClient(<FollowUpsScreen />);
    expect(r.text()).toContain(PLAN_NOTICE);
    expect(stand.request).not.toHaveBeenCalled();
  });

  it('lists open items that open their call, and marks one done', async () => {
    let rows = [ROW];
    answerRequests([
      [/vorn\/limits$/, { data: { features: { aiNlp: true } } }],
      [/my\/follow-ups$/, () => ({ data: { rows: [...rows, { followUp: { id: 'x' } }] } })],
      [
        /follow-ups\/fu_1$/,
        () => {
          rows = [];
          return { data: {} };
        },
      ],
    ]);
    const r = await renderWithClient(<FollowUpsScreen />);
    expect(r.text()).toContain('1 open');
    const open = r.byLabel("Move Maria's cleaning. (512) 555-0123, 3 hr. ago");
    expect(open).not.toBeNull();
    await r.click(open);
    expect(mockRouter.push).toHaveBeenCalledWith('/calls/cdr%201%2Fa');
    await r.click(r.byLabel("Mark done: Move Maria's cleaning"));
    await settle();
    expect(stand.request).toHaveBeenCalledWith('/v2/portal/vorn/cdrs/cdr%201%2Fa/follow-ups/fu_1', {
      method: 'PATCH',
      body: { done: true },
    });
    expect(r.text()).toContain('No open follow-ups');
  });

  it('tells the user when marking done fails and keeps the row', async () => {
    answerRequests([
      [/vorn\/limits$/, { data: { features: { aiNlp: true } } }],
      [/my\/follow-ups$/, { data: { rows: [ROW] } }],
      [/follow-ups\/fu_1$/, () => Promise.reject(apiError(500))],
    ]);
    const r = await renderWithClient(<FollowUpsScreen />);
    await r.click(r.byLabel("Mark done: Move Maria's cleaning"));
    await settle();
    expect(infoAlert).toHaveBeenCalledWith("Couldn't update follow-up", 'Please try again.');
    expect(r.text()).toContain("Move Maria's cleaning");
  });

  it('shows the error state when the list cannot be read', async () => {
    answerRequests([
      [/vorn\/limits$/, { data: { features: { aiNlp: true } } }],
      [/my\/follow-ups$/, () => Promise.reject(apiError(403, 'FEATURE_NOT_ENABLED'))],
    ]);
    const r = await renderWithClient(<FollowUpsScreen />);
    expect(r.text()).toContain("Couldn't load your follow-ups");
  });
});

describe('call follow-ups panel', () => {
  it('sends one change for two quick presses and shows the refetched state', async () => {
    let done = false;
    let release: () => void = () => undefined;
    answerRequests([
      [
        /follow-ups$/,
        () => ({ data: { followUps: [{ id: 'fu_1', text: 'Send the estimate', done, source: 'ai', confidence: 0.876, dueAt: 'soon' }] } }),
      ],
      [
        /follow-ups\/fu_1$/,
        () =>
          new Promise(
            (res) =>
              (release = () => {
                done = true;
                res({ data: {} });
              }),
          ),
      ],
    ]);
    const r = await renderWithClient(<CallFollowUpsPanel uniqueid="cdr_1" />);
    expect(r.text()).toContain('1 open');
    expect(r.text()).toContain('88%');
    expect(r.text()).not.toContain('Due');
    const item = r.byTestId('follow-up-fu_1');
    await r.click(item);
    await r.click(item);
    release();
    await settle();
    expect(stand.request.mock.calls.filter((c) => (c[1] as { method?: string } | undefined)?.method === 'PATCH')).toHaveLength(1);
    expect(r.byTestId('follow-up-fu_1')?.getAttribute('aria-checked')).toBe('true');
    expect(r.byLabel('Reopen: Send the estimate')).not.toBeNull();
    expect(r.text()).toContain('0 open');
  });

  it('two items ticked one after the other both stay operable once their writes answer, in either order', async () => {
    const done: Record<string, boolean> = { fu_1: false, fu_2: false };
    const held: Record<string, (() => void)[]> = { fu_1: [], fu_2: [] };
    answerRequests([
      [
        /follow-ups$/,
        () => ({
          data: { followUps: ['fu_1', 'fu_2'].map((id) => ({ id, text: `Item ${id}`, done: done[id] })) },
        }),
      ],
      [
        /follow-ups\/fu_\d$/,
        (path: string, o: { body: { done: boolean } }) => {
          const id = path.slice(-4);
          return new Promise((res) =>
            held[id].push(() => {
              done[id] = o.body.done;
              res({ data: {} });
            }),
          );
        },
      ],
    ]);
    const patches = (id: string) =>
      stand.request.mock.calls.filter((c) => String(c[0]).endsWith(id) && (c[1] as { method?: string })?.method === 'PATCH').length;
    const r = await renderWithClient(<CallFollowUpsPanel uniqueid="cdr_1" />);
    // the second press comes before the first write answered; the first answers last
    await r.click(r.byTestId('follow-up-fu_1'));
    await r.click(r.byTestId('follow-up-fu_2'));
    held.fu_2.shift()!();
    await settle();
    held.fu_1.shift()!();
    await settle();
    expect(r.byLabel('Reopen: Item fu_1')).not.toBeNull();
    expect(r.byLabel('Reopen: Item fu_2')).not.toBeNull();

    // each reopens with a press of its own
    await r.click(r.byTestId('follow-up-fu_1'));
    await r.click(r.byTestId('follow-up-fu_2'));
    expect([patches('fu_1'), patches('fu_2')]).toEqual([2, 2]);
    held.fu_1.shift()!();
    held.fu_2.shift()!();
    await settle();
    expect(r.byLabel('Mark done: Item fu_1')).not.toBeNull();
    expect(r.byLabel('Mark done: Item fu_2')).not.toBeNull();
  });
});
