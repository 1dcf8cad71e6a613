import {
  hasLiveConfirmation,
  isCallSurfaceBusy,
  msUntilExpiry,
  needsConfirmation,
  preselectedChoice,
  recheckDelayMs,
  type CallSurfaceState,
  type DispatchableLocation,
} from './e911Rules';

const NOW = Date.parse('2026-12-16T12:00:00Z');
const at = (ms: number) => new Date(NOW + ms).toISOString();
const loc = (o: Partial<DispatchableLocation> & { expiresIn?: number | null; expiresAt?: string } = {}): DispatchableLocation => ({
  orvikNomadic: true,
  source: 'orvik_confirmation_location',
  choices: [{ id: 'loc_hq', name: 'HQ' }],
  ...o,
  snapshot: {
    locationId: 'loc_hq',
    locationName: 'HQ',
    expiresAt: o.expiresAt ?? (o.expiresIn === null ? null : at(o.expiresIn ?? 600_000)),
  },
});

describe('confirmation liveness and expiry', () => {
  it.each<[string, DispatchableLocation | null, boolean, boolean, number | null, number | null]>([
    // name, location, live, needs confirmation, ms until expiry, recheck delay
    ['confirmed here, 10 min left', loc(), true, false, 600_000, 601_000],
    ['free-form confirmation, 10 min left', loc({ source: 'orvik_confirmation_freeform' }), true, false, 600_000, 601_000],
    ['another source, whatever its expiry', loc({ source: 'org_default' }), false, true, null, null],
    ['no source', loc({ source: null }), false, true, null, null],
    ['expired a second ago', loc({ expiresIn: -1000 }), false, true, null, null],
    ['expires exactly now', loc({ expiresIn: 0 }), false, true, null, null],
    ['no expiry', loc({ expiresIn: null }), false, true, null, null],
    ['unparseable expiry', loc({ expiresAt: 'soon' }), false, true, null, null],
    ['a year left: the timer is capped', loc({ expiresIn: 365 * 86_400_000 }), true, false, 365 * 86_400_000, 2_000_000_000],
    ['not a nomadic line', loc({ orvikNomadic: false, source: 'org_default' }), false, false, null, null],
    ['no location at all', null, false, false, null, null],
  ])('%s', (_name, location, live, needs, left, recheck) => {
    expect(hasLiveConfirmation(location, NOW)).toBe(live);
    expect(needsConfirmation(location, NOW)).toBe(needs);
    expect(msUntilExpiry(location, NOW)).toBe(left);
    expect(recheckDelayMs(location, NOW)).toBe(recheck);
  });
});

describe('isCallSurfaceBusy', () => {
  const idle: CallSurfaceState = {
    callState: 'idle',
    hasPendingCall: false,
    hasHeldCall: false,
    preInviteAnswered: false,
    nativeCallUuid: null,
    onInCallScreen: false,
  };
  it.each<[string, Partial<CallSurfaceState>, boolean]>([
    ['everything idle', {}, false],
    ['idle consultation', { consultState: 'idle' }, false],
    ['ringing', { callState: 'ringing' }, true],
    ['in a call', { callState: 'established' }, true],
    ['hanging up', { callState: 'terminating' }, true],
    ['consulting', { consultState: 'ringing' }, true],
    ['a waiting call', { hasPendingCall: true }, true],
    ['a held call', { hasHeldCall: true }, true],
    ['answered before the INVITE arrived', { preInviteAnswered: true }, true],
    ['a native call screen', { nativeCallUuid: 'uuid-1' }, true],
    ['on the in-call screen', { onInCallScreen: true }, true],
  ])('%s → %p', (_name, o, busy) => {
    expect(isCallSurfaceBusy({ ...idle, ...o })).toBe(busy);
  });
});

describe('preselectedChoice', () => {
  it.each<[string, DispatchableLocation, string | null]>([
    ['current location among the choices', loc(), 'loc_hq'],
    ['current location not among them', { ...loc(), choices: [{ id: 'loc_b', name: 'B' }] }, null],
    ['no current location', { ...loc(), snapshot: null }, null],
  ])('%s', (_name, location, id) => {
    expect(preselectedChoice(location)).toBe(id);
  });
});
