import {
  createSipLog,
  getSipLineHealth,
  isDialCancelledError,
  DialCancelledError,
  noteSipLineRegistered,
  noteSipTransportInbound,
  onSipLineHealthChange,
  waitForSipReady,
} from './lineReadiness';
import type { SipIdentityState, SipLogEntry } from '../types';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn() }));

beforeEach(() => jest.useFakeTimers());
afterEach(() => jest.useRealTimers());

const refs = (ua: unknown, id: SipIdentityState) => ({ uaRef: { current: ua }, sipIdentityRef: { current: id } });

describe('waitForSipReady', () => {
  it('kicks at the start and once more after 3 s when no agent appears, never a third time', async () => {
    const kick = jest.fn();
    const r = refs(null, { desired: 'k', active: null });
    const p = waitForSipReady({ ...r, kick });
    await jest.advanceTimersByTimeAsync(10000);
    await expect(p).resolves.toBe(false);
    expect(kick).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['an identity mismatch', { desired: 'new', active: 'old' }, {}],
    ['a line that cannot become ready', { desired: 'k', active: null }, { canBecomeReady: () => false }],
  ])('gives up at once on %s', async (_n, id, extra) => {
    const kick = jest.fn();
    await expect(waitForSipReady({ ...refs({}, id), kick, ...extra })).resolves.toBe(false);
    expect(kick).not.toHaveBeenCalled();
  });

  it('answers true once the line registers under the desired identity', async () => {
    const r = refs(null, { desired: 'k', active: null });
    const p = waitForSipReady({
      ...r,
      canBecomeReady: () => {
        throw new Error('x');
      },
    });
    r.uaRef.current = {};
    r.sipIdentityRef.current.active = 'k';
    await jest.advanceTimersByTimeAsync(150);
    await expect(p).resolves.toBe(true);
  });
});

describe('log and health', () => {
  it('keeps 200 entries in the same list', () => {
    const list = { current: [] as SipLogEntry[] };
    const log = createSipLog(list);
    const same = list.current;
    for (let i = 0; i < 201; i++) log(`e${i}`);
    expect(list.current).toBe(same);
    expect(list.current).toHaveLength(200);
    expect(list.current[0].event).toBe('e1');
  });

  it('tells listeners only about registration or suspicion changes', () => {
    const l = jest.fn();
    const off = onSipLineHealthChange(l);
    noteSipLineRegistered(true);
    noteSipLineRegistered(true);
    noteSipTransportInbound(123);
    expect(l).toHaveBeenCalledTimes(1);
    expect(getSipLineHealth()).toEqual({ registered: true, transportSuspect: false, lastInboundAt: 123 });
    off();
    noteSipLineRegistered(false);
  });

  it('recognises a cancelled dial by its mark', () => {
    expect(isDialCancelledError(new DialCancelledError())).toBe(true);
    expect(isDialCancelledError({ dialCancelled: true })).toBe(true);
    expect(isDialCancelledError(new Error('Call cancelled'))).toBe(false);
  });
});
