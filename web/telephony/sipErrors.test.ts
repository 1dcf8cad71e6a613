import {
  callEndReason,
  describeCallContext,
  formatCallEndpoint,
  buildTabAccessibilityLabel,
  parseCallContext,
  parsePaiHeader,
  parseQ850Cause,
  readRemoteIdentityFromResponse,
  sipRejectUserAlert,
  stripTenantPrefix,
  isMicPermissionDeniedError,
  isClientMediaEnvironmentError,
} from './sipErrors';

const msg = (headers: Record<string, string | string[]>) => ({
  getHeader: (n: string) => {
    const v = headers[n];
    return Array.isArray(v) ? v[0] : v;
  },
  getHeaders: (n: string) => {
    const v = headers[n];
    return v === undefined ? [] : Array.isArray(v) ? v : [v];
  },
});

describe('end reasons and alerts', () => {
  it.each([
    [487, [], null],
    [600, [], { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' }],
    [486, [], { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' }],
    [500, [], { title: 'Call failed', message: 'Server error. Try again.' }],
    [503, [], { title: 'Call failed', message: 'Service unavailable. Try again shortly.' }],
    [403, ['Q.850;cause=17;text="User busy"'], { title: 'Busy', message: 'The person you called may already be on a call. Try again in a moment.' }],
    [401, [], { title: 'Call failed', message: 'Authentication failed. Please try again.' }],
    [403, [], { title: 'Call failed', message: 'Call could not be completed.' }],
    [480, [], { title: 'Unavailable' }],
    [484, [], { title: 'Number not found' }],
    [603, [], { title: 'Declined' }],
  ])('%p with %p', (status, reasons, alert) => {
    expect(sipRejectUserAlert(status, reasons)).toEqual(alert);
  });

  it('finds a Q.850 cause after a SIP cause and another parameter, with spaces around "="', () => {
    expect(parseQ850Cause('SIP;cause=200;text="x", Q.850 ; text="busy" ; cause = 17')).toBe(17);
    expect(callEndReason(403, ['SIP;cause=200, Q.850;cause=21'])).toBe('declined');
    expect(parseQ850Cause('SIP;cause=486')).toBeNull();
  });
});

describe('remote party', () => {
  it.each([
    ['acme-204', '204'],
    ['1-800', '1-800'],
    ['-204', '-204'],
    ['acme-', 'acme-'],
  ])('stripTenantPrefix(%p) = %p', (input, out) => {
    expect(stripTenantPrefix(input)).toBe(out);
  });

  it.each([
    ['"Front Desk" <sip:acme-100@pbx.example>', 'Front Desk (100)'],
    ['Front Desk <sip:100@pbx.example;user=phone>', 'Front Desk (100)'],
    ['sip:2025550143@pbx.example', '2025550143'],
    ['"Anon" <sip:anonymous@anonymous.invalid>', null],
    ['<sips:100@pbx.example>', null],
    ['<tel:+12025550143>', null],
  ])('P-Asserted-Identity %p → %p', (pai, label) => {
    expect(readRemoteIdentityFromResponse(msg({ 'P-Asserted-Identity': pai }))).toBe(label);
  });

  it('falls back to Remote-Party-ID', () => {
    expect(readRemoteIdentityFromResponse(msg({ 'Remote-Party-ID': '"Bob" <sip:1002@x>;party=calling' }))).toBe('Bob (1002)');
    expect(parsePaiHeader('garbage')).toBeNull();
  });
});

describe('call context', () => {
  const base = { 'X-KV-Ctx-V': '1', 'X-KV-Call-Context': 'queue', 'X-KV-Queue': '700', 'X-KV-Original-DID': '+12025550100' };
  it('reads a queue call with its DID', () => {
    expect(parseCallContext(msg(base))).toEqual({ context: 'queue', queue: '700', originalDid: '+12025550100' });
  });
  it.each([
    ['two X-KV-Queue headers drop the queue', { ...base, 'X-KV-Queue': ['700', '701'] }, { context: 'queue', originalDid: '+12025550100' }],
    ['a version with a trailing space drops the whole context', { ...base, 'X-KV-Ctx-V': '1 ' }, null],
    ['transferredBy only for transfers', { ...base, 'X-KV-Call-Context': 'direct', 'X-KV-Transferred-By': '1002' }, { context: 'direct', originalDid: '+12025550100' }],
  ])('%s', (_n, headers, out) => {
    expect(parseCallContext(msg(headers))).toEqual(out);
  });
  it('describes transfers and queues with looked-up names', () => {
    expect(describeCallContext({ context: 'transfer', transferredBy: '1002' }, { extensionName: () => ' Bob ' })).toBe('Transferred by Bob (x1002)');
    expect(describeCallContext({ context: 'queue', queue: '700' }, { queueName: () => { throw new Error('x'); } })).toBe('Queue call');
    expect(describeCallContext({ context: 'ringgroup' })).toBe('Ring group call');
  });
});

describe('labels and classification', () => {
  it.each([
    ['acme-1001', {}, '1001'],
    ['voice_agent', { ulvoAgentName: 'Iris' }, 'Ulvo AI Agent: Iris'],
    ['route_mode_toggle', {}, 'Day / Night Mode'],
    ['ivr_main_menu', {}, 'IVR Main Menu'],
    ['', {}, '—'],
  ])('formatCallEndpoint(%p)', (token, opts, out) => {
    expect(formatCallEndpoint(token, opts)).toBe(out);
  });

  it('spells the tab label with counts and the line', () => {
    expect(buildTabAccessibilityLabel({ label: 'Calls', missedCalls: 1, sipStatus: 'registered' })).toBe('Calls, 1 missed call, phone connected');
  });

  it.each([
    [Object.assign(new Error('x'), { name: 'NotAllowedError' }), true, true],
    ['DOMException: NotAllowedError: Permission denied', true, true],
    ['xNotAllowedError', false, false],
    [Object.assign(new Error('no mic'), { name: 'NotFoundError' }), false, true],
  ])('%p → mic denied %p, media env %p', (value, denied, env) => {
    expect(isMicPermissionDeniedError(value)).toBe(denied);
    expect(isClientMediaEnvironmentError(value)).toBe(env);
  });
});
