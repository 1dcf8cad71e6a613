import { isDesktopClass } from '../../desktop/platform';
import { handoffToNativeDialer } from '../calls/dialTarget';
import type { SipStatus } from '../types';
import { planInboundDialLink, resolveInboundDialLink } from './dialLinkPlan';

jest.mock('../../desktop/platform', () => ({ isDesktopClass: jest.fn(() => true) }));
// The engine's own view of the frame: only the platform test and alerts matter here.
jest.mock('../frame', () => ({
  isDesktopClass: () => jest.requireMock('../../desktop/platform').isDesktopClass(),
  infoAlert: jest.fn(),
}));

const T0 = 1_800_000_000_000;

describe('planInboundDialLink', () => {
  it.each<[string, SipStatus, object]>([
    ['tel:+1 (212) 555-0100', 'idle', { kind: 'prefill', digits: '+12125550100' }],
    ['(212) 555-0100', 'idle', { kind: 'prefill', digits: '(212) 555-0100' }],
    ['911', 'idle', { kind: 'prefill', digits: '911' }], // a plain number from a screen is never held back
    ['tel:911', 'registered', { kind: 'prefill', digits: '911' }],
    ['tel:911', 'connecting', { kind: 'emergency-not-connected', code: '911' }],
    ['tel:+1-911', 'error', { kind: 'emergency-not-connected', code: '911' }],
    ['tel:*67 112', 'idle', { kind: 'emergency-not-connected', code: '112' }],
    ['sip:000@pbx', 'failed', { kind: 'emergency-not-connected', code: '000' }],
    ['tel:1911', 'idle', { kind: 'prefill', digits: '1911' }],
    ['tel:*911', 'idle', { kind: 'prefill', digits: '*911' }],
  ])('%p while %s', (link, status, plan) => {
    expect(planInboundDialLink(link, status, T0)).toEqual(plan);
  });

  describe('echo of our own emergency hand-off', () => {
    beforeAll(async () => {
      jest.useFakeTimers({ now: T0 });
      await handoffToNativeDialer('988', () => undefined);
      jest.useRealTimers();
    });

    it.each([
      ['tel:988', T0, true],
      ['tel:988', T0 + 30000, true],
      ['tel:988', T0 + 30001, false],
      ['tel:988', T0 - 1, false],
      ['tel:911', T0 + 1000, false], // a different code is not an echo
    ])('%p at +%p → ignored=%p', (link, now, ignored) => {
      const plan = planInboundDialLink(link, 'idle', now);
      expect(plan.kind === 'ignore').toBe(ignored);
      if (!ignored) expect(plan.kind).toBe('emergency-not-connected');
    });

    it('is not ignored off the desktop', () => {
      (isDesktopClass as jest.Mock).mockReturnValueOnce(false);
      expect(planInboundDialLink('tel:988', 'idle', T0).kind).toBe('emergency-not-connected');
    });
  });
});

describe('resolveInboundDialLink', () => {
  beforeEach(() => jest.useFakeTimers({ now: T0 + 100_000 }));
  afterEach(() => jest.useRealTimers());

  it('prefills an emergency code once the line registers within the wait', async () => {
    let status: SipStatus = 'connecting';
    const p = resolveInboundDialLink('tel:911', () => status);
    await jest.advanceTimersByTimeAsync(3000);
    status = 'registered';
    await jest.advanceTimersByTimeAsync(200);
    await expect(p).resolves.toEqual({ kind: 'prefill', digits: '911' });
  });

  it('gives up after 5 s without registration', async () => {
    const readStatus = jest.fn((): SipStatus => 'connecting');
    let settled: unknown;
    void resolveInboundDialLink('tel:911', readStatus).then((v) => (settled = v));
    await jest.advanceTimersByTimeAsync(4800);
    expect(settled).toBeUndefined();
    await jest.advanceTimersByTimeAsync(400);
    expect(settled).toEqual({ kind: 'emergency-not-connected', code: '911' });
  });

  it('stops quietly when cancelled', async () => {
    let cancelled = false;
    const p = resolveInboundDialLink('tel:911', () => 'connecting', { isCancelled: () => cancelled });
    await jest.advanceTimersByTimeAsync(1000);
    cancelled = true;
    await jest.advanceTimersByTimeAsync(200);
    await expect(p).resolves.toEqual({ kind: 'ignore', reason: 'cancelled' });
  });

  it('answers a non-emergency link at once', async () => {
    await expect(resolveInboundDialLink('tel:1001', () => 'idle')).resolves.toEqual({ kind: 'prefill', digits: '1001' });
  });
});
