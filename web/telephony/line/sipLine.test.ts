// The line against real SIP.js over the scripted in-memory peer, with fake timers.
import { Registerer } from 'sip.js';

import { report } from '../diagnostics/telemetry';
import { SipLine } from './sipLine';
import {
  AUTH_RETRY_DETAIL,
  AUTH_STOPPED_DETAIL,
  EXHAUSTED_DETAIL,
  INSECURE_WS_DETAIL,
  turnRefreshDelayMs,
  type LineDeps,
  type LineInputs,
  type LineSlots,
} from './sipLineRules';
import { LINE_TEST_CREDS, lineTestDeps } from '../testing/recoveryHarness';
import { ScriptedSipServer, fakeSdhFactory } from '../testing/scriptedSip';
import type { SipCredentials, SipStatus, TurnCredentials } from '../types';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => ({}));

const CREDS: SipCredentials = LINE_TEST_CREDS;
const TURN: TurnCredentials = { iceServers: [{ urls: 'turn:turn.korvanet.localhost:3478', username: 'u', credential: 'c' }], ttl: 600 };

const INPUTS: LineInputs = {
  user: { id: 'u-alice', organizationId: 'org_acme', extensionId: 'ext-1', extensionNumber: '1001' },
  isAuthenticated: true,
  isSwitchingOrg: false,
  hasProduct: (p) => p === 'vorn',
  isTabLeader: true,
  callState: 'idle',
  wifiOnlyCalling: false,
};

function setup(over: Partial<LineDeps> = {}, inputs: Partial<LineInputs> = {}) {
  const server = new ScriptedSipServer();
  const statuses: SipStatus[] = [];
  const events: string[] = [];
  let detail: string | null = null;
  const slots: LineSlots = {
    uaRef: { current: null },
    realmRef: { current: '' },
    sessionRef: { current: null },
    sipIdentityRef: { current: { desired: null, active: null } },
    sipStatusRef: { current: 'idle' },
    setSipStatus: (s) => statuses.push(s),
    setSipErrorDetail: (d) => {
      detail = d;
    },
    sipLog: (e) => events.push(e),
    onInvite: jest.fn(),
  };
  const deps: LineDeps = lineTestDeps(server, fakeSdhFactory(), {
    getSipCredentials: jest.fn(async () => CREDS),
    getTurnCredentials: jest.fn(async () => TURN),
    refreshToken: jest.fn(async () => ({ token: 't2' })),
    fetchNet: jest.fn(async () => ({ isConnected: true, type: 'wifi', details: { ipAddress: '10.0.0.2' } })),
    userAgentString: 'korvanet-orvik/1.5.32 rt1.2 (Linux; desktop)',
    ...over,
  });
  const line = new SipLine(slots, deps);
  line.setInputs({ ...INPUTS, ...inputs });
  const status = () => slots.sipStatusRef.current;
  return { server, statuses, events, slots, deps, line, status, detail: () => detail };
}

const settle = () => jest.advanceTimersByTimeAsync(0);

beforeEach(() => {
  jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] });
  (report as jest.Mock).mockClear();
});
afterEach(() => {
  jest.useRealTimers();
});

describe('registration', () => {
  it('registers over WSS with the service credentials and its identity key', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('registered');
    expect(t.statuses).toEqual(['connecting', 'registered']);
    expect(t.slots.sipIdentityRef.current).toEqual({ desired: 'u-alice|org_acme|ext-1|1001', active: 'u-alice|org_acme|ext-1|1001' });
    const reg = t.server.authorizedRegisters()[0];
    expect(reg.header('contact')).toMatch(/reg-id=1/);
    expect(reg.header('contact')).toMatch(/\+sip\.instance="<urn:uuid:[0-9a-f-]{36}>"/);
    expect(reg.header('user-agent')).toBe('korvanet-orvik/1.5.32 rt1.2 (Linux; desktop)');
    expect(reg.header('contact')).toMatch(/expires=600/);
  });

  // Each row: authenticated REGISTER answers, then what the line shows after the last one.
  it.each([
    { answers: [401], status: 'error', detail: AUTH_RETRY_DETAIL, retries: true },
    { answers: [401, 401, 401], status: 'auth_error', detail: AUTH_STOPPED_DETAIL, retries: false },
    { answers: [401, 500, 401], status: 'error', detail: AUTH_RETRY_DETAIL, retries: true },
    { answers: [403, 403, 403], status: 'auth_error', detail: AUTH_STOPPED_DETAIL, retries: false },
    { answers: [503], status: 'server_error', detail: 'Server temporarily unavailable. Retrying...', retries: true },
    { answers: [404], status: 'error', detail: null, retries: true },
  ])('REGISTER answered $answers → $status', async ({ answers, status, detail, retries }) => {
    const t = setup();
    t.server.registerAnswers = [...answers];
    t.line.applyEligibility();
    await settle();
    for (let i = 1; i < answers.length; i++) await jest.advanceTimersByTimeAsync([1000, 2000][i - 1]);
    expect(t.server.authorizedRegisters()).toHaveLength(answers.length);
    expect(t.status()).toBe(status);
    expect(t.detail()).toBe(detail);
    expect(t.line.debugState.reconnectArmed).toBe(retries);
    expect(t.slots.uaRef.current).toBeNull();
    expect(report).toHaveBeenCalledWith(
      `SIP REGISTER rejected: ${answers[answers.length - 1]}`,
      expect.objectContaining({ level: 'warning' }),
    );
  });

  it('comes back from auth_error only through a retry, and a refused retry returns to it at once', async () => {
    const t = setup();
    t.server.registerAnswers = [401, 401, 401, 401];
    t.line.applyEligibility();
    await settle();
    await jest.advanceTimersByTimeAsync(60000);
    await jest.advanceTimersByTimeAsync(60000);
    expect(t.status()).toBe('auth_error');
    await jest.advanceTimersByTimeAsync(600000);
    expect(t.server.authorizedRegisters()).toHaveLength(3);
    await t.line.retryConnection();
    await settle();
    expect(t.status()).toBe('auth_error');
    await t.line.retryConnection();
    await settle();
    expect(t.status()).toBe('registered');
  });

  it('waits 30 s after a 429 and climbs the ladder 1, 2, 4, 8, 16, 30… before failing at the eleventh', async () => {
    const t = setup();
    t.server.registerAnswers = [429];
    t.line.applyEligibility();
    await settle();
    expect(t.detail()).toBe('Too many requests. Waiting before retry...');
    await jest.advanceTimersByTimeAsync(29999);
    expect(t.server.authorizedRegisters()).toHaveLength(1);
    await jest.advanceTimersByTimeAsync(1);
    expect(t.server.authorizedRegisters()).toHaveLength(2);
    expect(t.status()).toBe('registered');

    const u = setup();
    u.server.registerAnswers = Array(12).fill(500);
    u.line.applyEligibility();
    await settle();
    const ladder = [1, 2, 4, 8, 16, 30, 30, 30, 30, 30];
    for (const [i, s] of ladder.entries()) {
      await jest.advanceTimersByTimeAsync(s * 1000 - 1);
      expect(u.server.authorizedRegisters()).toHaveLength(i + 1);
      await jest.advanceTimersByTimeAsync(1);
      expect(u.server.authorizedRegisters()).toHaveLength(i + 2);
    }
    expect(u.status()).toBe('failed');
    expect(u.detail()).toBe(EXHAUSTED_DETAIL);
    const exhausted = () => (report as jest.Mock).mock.calls.filter(([m]) => m === 'SIP reconnect exhausted — client unregistered');
    expect(exhausted()).toHaveLength(1);
    await jest.advanceTimersByTimeAsync(299999);
    expect(u.server.authorizedRegisters()).toHaveLength(11);
    await jest.advanceTimersByTimeAsync(1);
    expect(u.server.authorizedRegisters()).toHaveLength(12);
    expect(exhausted()).toHaveLength(1);
  });

  it('reports a socket that flaps at ten starts in a row once, and a registration starts the ladder and the count afresh', async () => {
    const flap = 'WebSocket closed wss://sip.korvanet.localhost:8444 (code: 1006)';
    const streakReports = () =>
      (report as jest.Mock).mock.calls.filter(
        ([m, o]) => m === 'SIP reconnect exhausted — client unregistered' && o?.tags?.gaveUpTrigger === 'ua-start-streak',
      );
    const t = setup();
    t.server.connectFailures = Array(10).fill(flap);
    t.line.applyEligibility();
    await settle();
    await jest.advanceTimersByTimeAsync((1 + 2 + 4 + 8 + 16 + 30 * 4) * 1000);
    expect(t.server.connectFailures).toHaveLength(0);
    expect(streakReports()).toHaveLength(1);
    await jest.advanceTimersByTimeAsync(30000);
    expect(t.status()).toBe('registered');

    t.server.connectFailures = Array(10).fill(flap);
    t.server.drop();
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.server.connectFailures).toHaveLength(9);
    await jest.advanceTimersByTimeAsync((2 + 4 + 8 + 16 + 30 * 4) * 1000);
    expect(t.server.connectFailures).toHaveLength(1);
    expect(streakReports()).toHaveLength(1);
    await jest.advanceTimersByTimeAsync(30000);
    expect(t.server.connectFailures).toHaveLength(0);
    expect(streakReports()).toHaveLength(2);
  });

  it('a REGISTER that cannot be sent schedules a reconnect instead of leaving the line in error', async () => {
    const send = jest
      .spyOn(Registerer.prototype, 'register')
      .mockRejectedValueOnce(new Error('Registerer terminated. Unable to register.'));
    const t = setup();
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('error');
    expect(t.line.debugState.reconnectArmed).toBe(true);
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.status()).toBe('registered');
    send.mockRestore();
  });

  it('gives up on a connection that neither opens nor fails and tries again', async () => {
    const t = setup();
    t.server.hangingConnects = 1;
    t.line.applyEligibility();
    await jest.advanceTimersByTimeAsync(9999);
    expect(t.status()).toBe('connecting');
    await jest.advanceTimersByTimeAsync(1);
    expect(t.status()).toBe('error');
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.status()).toBe('registered');
  });

  it('re-registers by itself after the edge drops the WebSocket', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.server.drop();
    expect(t.status()).toBe('error');
    expect(t.slots.sipIdentityRef.current.active).toBeNull();
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.status()).toBe('registered');
    expect(t.server.transports).toHaveLength(2);
  });

  it('keeps waiting while the network is down and starts at once when it returns', async () => {
    let online = true;
    const t = setup({ fetchNet: jest.fn(async () => ({ isConnected: online, type: online ? 'wifi' : 'none' })) });
    t.line.applyEligibility();
    await settle();
    t.line.onNetInfo({ isConnected: true, type: 'wifi', details: { ipAddress: '10.0.0.2' } });
    online = false;
    t.server.drop();
    t.line.onNetInfo({ isConnected: false, type: 'none' });
    await jest.advanceTimersByTimeAsync(600000);
    expect(t.events).toContain('reconnect.noNetwork.deferred');
    expect(t.server.transports).toHaveLength(1);
    online = true;
    t.line.onNetInfo({ isConnected: true, type: 'wifi', details: { ipAddress: '10.0.0.2' } });
    await settle();
    expect(t.events).toContain('netInfo.restore');
    expect(t.status()).toBe('registered');
  });

  it('un-REGISTERs on sign-out and ends idle', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.line.releaseEligibility();
    t.line.setInputs({ ...INPUTS, isAuthenticated: false, user: null });
    t.line.applyEligibility();
    await settle();
    const last = t.server.requests('REGISTER').pop();
    expect(last?.header('contact')).toMatch(/expires=0/);
    expect(t.statuses.slice(-2)).toEqual(['unregistering', 'idle']);
    expect(t.slots.uaRef.current).toBeNull();
    expect(t.slots.sipIdentityRef.current).toEqual({ desired: null, active: null });
  });
});

describe('a socket the line gave up on', () => {
  const unRegisters = (msgs: string[]) => msgs.filter((m) => /^REGISTER /.test(m) && /expires=0/.test(m));

  it('sends no goodbye into a frozen socket: its late delivery cannot remove the new binding', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    const old = t.server.freezeCurrent();
    // the keep-alive goes unanswered, the line declares the socket dead and registers on a new one
    await jest.advanceTimersByTimeAsync(40000);
    expect(t.events).toContain('transport.keepaliveTimeout');
    await jest.advanceTimersByTimeAsync(2000);
    expect(t.status()).toBe('registered');
    expect(t.server.transports).toHaveLength(2);
    expect(old.isConnected()).toBe(false);
    expect(unRegisters(old.held)).toEqual([]);
    // the frozen connection is released: what waited in it reaches the registrar after the new REGISTER
    t.server.release(old);
    expect([...t.server.bindings.values()]).toEqual([t.server.transports[1]]);
    expect(t.status()).toBe('registered');
  });

  it('a rebuild says no goodbye either: the new REGISTER takes the binding over', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.line.onAppState('active');
    await settle();
    expect(t.server.requests('REGISTER').filter((r) => /expires=0/.test(r.header('contact') ?? ''))).toEqual([]);
    expect([...t.server.bindings.values()]).toEqual([t.server.transports[1]]);
  });

  it('every agent of the page registers the same contact address', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.server.drop();
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.status()).toBe('registered');
    const contacts = t.server.authorizedRegisters().map((r) => /<([^>]+)>/.exec(r.header('contact') ?? '')?.[1]);
    expect(contacts).toHaveLength(2);
    expect(contacts[0]).toMatch(/^sip:[a-z0-9]{8}@[a-z0-9]{12}\.invalid;transport=ws$/);
    expect(contacts[1]).toBe(contacts[0]);
  });
});

describe('the network known to be down', () => {
  const ONLINE = { isConnected: true, type: 'other', details: null };
  const OFFLINE = { isConnected: false, type: 'none', details: null };

  function offlineCapable() {
    const net = { now: ONLINE as typeof ONLINE | typeof OFFLINE };
    const t = setup({ fetchNet: jest.fn(async () => net.now) });
    const report = (s: typeof ONLINE | typeof OFFLINE) => {
      net.now = s;
      t.line.onNetInfo(s);
    };
    return { t, report };
  }

  it('takes a registered line down without a goodbye and starts it again the moment the network returns', async () => {
    const { t, report } = offlineCapable();
    t.line.applyEligibility();
    await settle();
    report(ONLINE);
    const first = t.server.transports[0];
    report(OFFLINE);
    expect(t.status()).toBe('error');
    expect(t.slots.sipIdentityRef.current.active).toBeNull();
    expect(first.isConnected()).toBe(false);
    expect(t.server.requests('REGISTER').filter((r) => /expires=0/.test(r.header('contact') ?? ''))).toEqual([]);
    // no attempt while the network is down, also not for a focus or a dial's wait
    t.line.onWindowEvent('focus');
    await jest.advanceTimersByTimeAsync(120000);
    const ready = t.line.waitForSipReady(1000);
    await jest.advanceTimersByTimeAsync(1000);
    await expect(ready).resolves.toBe(false);
    expect(t.server.transports).toHaveLength(1);
    expect(t.status()).toBe('error');
    report(ONLINE);
    await settle();
    expect(t.status()).toBe('registered');
  });

  it('a start under way when the network goes does not end "registered"', async () => {
    const { t, report } = offlineCapable();
    let answer: (c: SipCredentials) => void = () => undefined;
    (t.deps.getSipCredentials as jest.Mock).mockImplementationOnce(() => new Promise<SipCredentials>((r) => (answer = r)));
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('connecting');
    report(OFFLINE);
    answer(CREDS);
    await jest.advanceTimersByTimeAsync(5000);
    expect(t.status()).toBe('error');
    expect(t.server.transports).toHaveLength(0);
    report(ONLINE);
    await settle();
    expect(t.status()).toBe('registered');
  });
});

describe('credentials and media servers', () => {
  it.each([
    ['ws://sip.korvanet.localhost:8444', 'auth_error'],
    ['', 'auth_error'],
    ['WSS://sip.korvanet.localhost:8444', 'registered'],
  ])('wsUri %p → %s', async (wsUri, status) => {
    const t = setup({ getSipCredentials: jest.fn(async () => ({ ...CREDS, wsUri })) });
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe(status);
    if (status === 'auth_error') {
      expect(t.detail()).toBe(INSECURE_WS_DETAIL);
      await jest.advanceTimersByTimeAsync(600000);
      expect(t.server.transports).toHaveLength(0);
    }
  });

  it('a terminal 404 shows the service text and does not retry', async () => {
    const noExt = Object.assign(new Error('No extension assigned to your account'), {
      name: 'OrvikApiError',
      statusCode: 404,
      errorCode: 'VORN_NO_EXTENSION',
    });
    const t = setup({ getSipCredentials: jest.fn(async () => Promise.reject(noExt)) });
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('auth_error');
    expect(t.detail()).toBe('No extension assigned to your account');
    await jest.advanceTimersByTimeAsync(600000);
    expect(t.deps.getSipCredentials).toHaveBeenCalledTimes(1);
  });

  it('a 401 refreshes the token once and fetches again', async () => {
    const unauth = Object.assign(new Error('Unauthorized'), { name: 'OrvikApiError', statusCode: 401 });
    const get = jest.fn().mockRejectedValueOnce(unauth).mockResolvedValue(CREDS);
    const t = setup({ getSipCredentials: get });
    t.line.applyEligibility();
    await settle();
    expect(t.deps.refreshToken).toHaveBeenCalledTimes(1);
    expect(get).toHaveBeenCalledTimes(2);
    expect(t.status()).toBe('registered');
  });

  it('goes on with STUN after 3 s of silent TURN and applies the late servers to later calls', async () => {
    let answerTurn: (v: TurnCredentials) => void = () => undefined;
    const t = setup({ getTurnCredentials: jest.fn(() => new Promise<TurnCredentials>((r) => (answerTurn = r))) });
    t.line.applyEligibility();
    await jest.advanceTimersByTimeAsync(2999);
    expect(t.slots.uaRef.current).toBeNull();
    await jest.advanceTimersByTimeAsync(1);
    expect(t.status()).toBe('registered');
    const config = () =>
      (
        t.slots.uaRef.current as unknown as {
          configuration: { sessionDescriptionHandlerFactoryOptions: { peerConnectionConfiguration: RTCConfiguration } };
        }
      ).configuration.sessionDescriptionHandlerFactoryOptions.peerConnectionConfiguration;
    expect(config().iceServers).toEqual([{ urls: 'stun:sip.korvanet.localhost:3478' }]);
    answerTurn({ ...TURN, ttl: 30 });
    await settle();
    expect(t.events).toContain('turn.late.applied');
    expect(config().iceServers).toEqual(TURN.iceServers);
    (t.deps.getTurnCredentials as jest.Mock).mockResolvedValue(TURN);
    await jest.advanceTimersByTimeAsync(59999);
    expect(t.deps.getTurnCredentials).toHaveBeenCalledTimes(1);
    await jest.advanceTimersByTimeAsync(1);
    expect(t.deps.getTurnCredentials).toHaveBeenCalledTimes(2);
  });

  it.each([
    [30, 60000],
    [3600, 2880000],
    [undefined, 2880000],
    [0, 2880000],
  ])('TURN ttl %p refreshes after %p ms', (ttl, ms) => {
    expect(turnRefreshDelayMs(ttl)).toBe(ms);
  });

  it('TURN "not configured" asks again after 30 minutes, other failures back off 15 s, 30 s, 60 s, then 5 min', async () => {
    const unconfigured = Object.assign(new Error('TURN service is not configured on this server'), { statusCode: 503 });
    const t = setup({ getTurnCredentials: jest.fn(async () => Promise.reject(unconfigured)) });
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('registered');
    expect(t.events).toContain('turn.unavailable.stunOnly');
    await jest.advanceTimersByTimeAsync(1799999);
    expect(t.deps.getTurnCredentials).toHaveBeenCalledTimes(1);
    await jest.advanceTimersByTimeAsync(1);
    expect(t.deps.getTurnCredentials).toHaveBeenCalledTimes(2);

    const u = setup({ getTurnCredentials: jest.fn(async () => Promise.reject(new Error('boom'))) });
    u.line.applyEligibility();
    await settle();
    const calls = () => (u.deps.getTurnCredentials as jest.Mock).mock.calls.length;
    for (const [i, wait] of [15000, 30000, 60000, 300000, 300000].entries()) {
      await jest.advanceTimersByTimeAsync(wait);
      expect(calls()).toBe(i + 2);
    }
  });
});

describe('eligibility, identity and networks', () => {
  it('signed in without an extension builds no agent', async () => {
    const t = setup({}, { user: { id: 'u-carol', organizationId: 'org_acme' } });
    t.line.applyEligibility();
    await settle();
    expect(t.slots.uaRef.current).toBeNull();
    expect(t.deps.getSipCredentials).not.toHaveBeenCalled();
    expect(t.status()).toBe('idle');
  });

  it('defers an identity switch while a call is live and applies it when the call ends', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.slots.sessionRef.current = { state: 'Established' } as never;
    t.line.releaseEligibility();
    t.line.setInputs({ ...INPUTS, user: { ...INPUTS.user, organizationId: 'org_birch' } });
    t.line.applyEligibility();
    await settle();
    expect(t.events).toContain('identity.switch.deferred');
    expect(t.status()).toBe('registered');
    expect(t.slots.sipIdentityRef.current.active).toBe('u-alice|org_acme|ext-1|1001');
    t.slots.sessionRef.current = null;
    t.line.onCallState('idle');
    await settle();
    expect(t.slots.sipIdentityRef.current.active).toBe('u-alice|org_birch|ext-1|1001');
    expect(t.status()).toBe('registered');
  });

  it.each([
    ['wifi', 'registered'],
    ['ethernet', 'registered'],
    // a web view that cannot tell its connection (the desktop shell's reports 'other') is not on Wi-Fi
    ['other', 'wifi_only'],
    ['unknown', 'wifi_only'],
    ['cellular', 'wifi_only'],
  ])('Wi-Fi-only calling on a %s network → %s', async (type, status) => {
    const t = setup({ fetchNet: jest.fn(async () => ({ isConnected: true, type })) }, { wifiOnlyCalling: true });
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe(status);
  });

  it('Wi-Fi-only calling un-REGISTERs when the network leaves Wi-Fi and registers again on its return', async () => {
    let type = 'wifi';
    const t = setup({ fetchNet: jest.fn(async () => ({ isConnected: true, type })) }, { wifiOnlyCalling: true });
    t.line.applyEligibility();
    await settle();
    t.line.onNetInfo({ isConnected: true, type, details: { ipAddress: '10.0.0.2' } });
    expect(t.status()).toBe('registered');
    type = 'cellular';
    t.line.onNetInfo({ isConnected: true, type, details: { ipAddress: '10.1.0.7' } });
    await settle();
    expect(t.status()).toBe('wifi_only');
    expect(t.slots.uaRef.current).toBeNull();
    expect(t.server.requests('REGISTER').filter((r) => /expires=0/.test(r.header('contact') ?? ''))).toHaveLength(1);
    type = 'wifi';
    t.line.onNetInfo({ isConnected: true, type, details: { ipAddress: '10.0.0.2' } });
    await settle();
    expect(t.status()).toBe('registered');
    expect(t.server.transports).toHaveLength(2);
  });

  it('rebuilds the line when the page becomes visible, but never under a live call', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    t.line.onAppState('active');
    await settle();
    expect(t.server.transports).toHaveLength(2);
    expect(t.statuses.filter((s) => s === 'connecting')).toHaveLength(1);
    expect(t.status()).toBe('registered');
    t.slots.sessionRef.current = { state: 'Established' } as never;
    t.line.onAppState('active');
    await settle();
    expect(t.server.transports).toHaveLength(2);
    expect(t.events).toContain('appState.active.skipRebuild');
  });

  it('a focus restarts a line that is down with a fresh ladder', async () => {
    const t = setup();
    t.server.registerAnswers = [500];
    t.line.applyEligibility();
    await settle();
    expect(t.status()).toBe('server_error');
    t.line.onWindowEvent('focus');
    await settle();
    expect(t.status()).toBe('registered');
    t.line.onWindowEvent('focus');
    await settle();
    expect(t.server.transports).toHaveLength(2);
  });
});

describe('waitForSipReady over the line', () => {
  it('answers false at once for auth_error and kicks a start while idle', async () => {
    const t = setup();
    t.server.registerAnswers = [401, 401, 401];
    t.line.applyEligibility();
    await settle();
    await jest.advanceTimersByTimeAsync(60000);
    await jest.advanceTimersByTimeAsync(60000);
    expect(t.status()).toBe('auth_error');
    await expect(t.line.waitForSipReady(10000)).resolves.toBe(false);

    const u = setup();
    u.server.registerAnswers = [500];
    u.line.applyEligibility();
    await settle();
    const ready = u.line.waitForSipReady(10000);
    await jest.advanceTimersByTimeAsync(200);
    await expect(ready).resolves.toBe(true);
    expect(u.events).toContain('waitForSipReady.kick');
  });
});

describe('a REFER outside any call', () => {
  it('is refused 403 and dials nothing', async () => {
    const t = setup();
    t.line.applyEligibility();
    await settle();
    const lines = [
      'REFER sip:1001@korvanet.localhost SIP/2.0',
      'Via: SIP/2.0/WSS 127.0.0.1:8444;branch=z9hG4bKrefer1',
      'Max-Forwards: 70',
      'From: <sip:1002@korvanet.localhost>;tag=far1',
      'To: <sip:1001@korvanet.localhost>',
      'Call-ID: refer-out-of-dialog',
      'CSeq: 1 REFER',
      'Contact: <sip:1002@127.0.0.1:8444;transport=wss>',
      'Refer-To: <sip:19005550100@korvanet.localhost>',
      'Content-Length: 0',
    ];
    t.server.deliver(`${lines.join('\r\n')}\r\n\r\n`);
    await settle();
    const answer = t.server.received.find((m) => m.statusCode !== null && m.header('call-id') === 'refer-out-of-dialog');
    expect(answer?.statusCode).toBe(403);
    expect(t.server.requests('INVITE')).toHaveLength(0);
  });
});
