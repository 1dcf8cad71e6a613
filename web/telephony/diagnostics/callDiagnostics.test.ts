import {
  OUTBOUND_RTP_MAX_POLLS,
  OUTBOUND_RTP_POLL_MS,
  watchFirstInboundPacket,
  watchOutboundRtp,
  watchPeerConnection,
} from './callDiagnostics';
import { breadcrumb } from './telemetry';

jest.mock('./telemetry', () => ({ breadcrumb: jest.fn() }));
const crumbs = breadcrumb as jest.MockedFunction<typeof breadcrumb>;

// A peer connection as far as the diagnostics read it: events, one audio sender with scripted
// statistics, one audio receiver.
function peer(sentByPoll: number[], track: Partial<MediaStreamTrack> = {}) {
  const pc = new EventTarget() as EventTarget & Record<string, unknown>;
  let poll = 0;
  const sender = {
    track: { kind: 'audio' },
    getStats: async () => {
      const sent = sentByPoll[Math.min(poll++, sentByPoll.length - 1)];
      return new Map([
        ['a', { type: 'outbound-rtp', kind: 'audio', packetsSent: sent }],
        ['b', { type: 'outbound-rtp', kind: 'video', packetsSent: 999 }],
      ]);
    },
  };
  const receiver = { track: Object.assign(new EventTarget(), { kind: 'audio', muted: true }, track) };
  Object.assign(pc, {
    getSenders: () => [sender],
    getReceivers: () => [receiver],
    iceConnectionState: 'failed',
    connectionState: 'connected',
  });
  return pc as unknown as RTCPeerConnection;
}

async function advancePolls(n: number) {
  for (let i = 0; i < n; i += 1) await jest.advanceTimersByTimeAsync(OUTBOUND_RTP_POLL_MS);
}

const timingMessages = () => crumbs.mock.calls.filter((c) => c[0] === 'sip.timing').map((c) => c[1]);

beforeEach(() => {
  jest.useFakeTimers();
  crumbs.mockClear();
});
afterEach(() => jest.useRealTimers());

describe('first outbound audio packet', () => {
  it.each([
    { name: 'records t_out_rtp once, when packets first go out', sent: [0, 0, 12], polls: 10, current: true, expected: ['t_out_rtp'] },
    {
      name: 'gives up after the last poll',
      sent: [0],
      polls: OUTBOUND_RTP_MAX_POLLS + 5,
      current: true,
      expected: ['t_out_rtp TIMEOUT — no outbound RTP after 10s'],
    },
    { name: 'stops silently once the call is no longer current', sent: [0, 5], polls: 10, current: false, expected: [] },
  ])('$name', async ({ sent, polls, current, expected }) => {
    watchOutboundRtp(peer(sent), () => current, Date.now());
    await advancePolls(polls);
    expect(timingMessages()).toEqual(expected);
    expect(jest.getTimerCount()).toBe(0);
  });
});

describe('peer-connection listeners', () => {
  it('are attached once and mark a failed state as a warning', () => {
    const pc = peer([0]);
    watchPeerConnection(pc);
    watchPeerConnection(pc);
    pc.dispatchEvent(new Event('iceconnectionstatechange'));
    pc.dispatchEvent(new Event('connectionstatechange'));
    expect(crumbs.mock.calls.map((c) => [c[1], c[3]])).toEqual([
      ['pc iceConnectionState failed', 'warning'],
      ['pc connectionState connected', 'info'],
    ]);
  });
});

describe('first inbound packet of an incoming call', () => {
  it('waits for the remote track to unmute', () => {
    const pc = peer([0]);
    watchFirstInboundPacket(pc, Date.now());
    expect(timingMessages()).toEqual([]);
    pc.getReceivers()[0].track.dispatchEvent(new Event('unmute'));
    expect(timingMessages()).toEqual(['t6']);
  });
});
