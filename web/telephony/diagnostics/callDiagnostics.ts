// Call diagnostics: peer-connection state breadcrumbs, the first outbound audio packet and the
// first inbound packet of an incoming call.
import { breadcrumb } from './telemetry';

export const OUTBOUND_RTP_POLL_MS = 200;
export const OUTBOUND_RTP_MAX_POLLS = 50;

const watched = new WeakSet<RTCPeerConnection>();

/** Records the connection's ICE, signalling and connection state changes and its candidate errors, once per connection. */
export function watchPeerConnection(pc: RTCPeerConnection | undefined): void {
  if (!pc || watched.has(pc)) return;
  watched.add(pc);
  const state = (what: string, read: () => string) => () => {
    const value = read();
    breadcrumb('sip', `pc ${what} ${value}`, undefined, value === 'failed' ? 'warning' : 'info');
  };
  pc.addEventListener(
    'iceconnectionstatechange',
    state('iceConnectionState', () => pc.iceConnectionState),
  );
  pc.addEventListener(
    'icegatheringstatechange',
    state('iceGatheringState', () => pc.iceGatheringState),
  );
  pc.addEventListener(
    'signalingstatechange',
    state('signalingState', () => pc.signalingState),
  );
  pc.addEventListener(
    'connectionstatechange',
    state('connectionState', () => pc.connectionState),
  );
  pc.addEventListener('icecandidateerror', (event) => {
    const e = event as RTCPeerConnectionIceErrorEvent;
    breadcrumb(
      'sip',
      'pc icecandidateerror',
      { code: e.errorCode, text: e.errorText, url: e.url, address: e.address, port: e.port },
      'error',
    );
  });
}

async function outboundPacketsSent(pc: RTCPeerConnection): Promise<number> {
  const sender = pc.getSenders().find((s) => s.track?.kind === 'audio');
  if (!sender) return 0;
  const stats = await sender.getStats();
  let sent = 0;
  stats.forEach((s: { type?: string; kind?: string; mediaType?: string; packetsSent?: number }) => {
    if (s.type === 'outbound-rtp' && (s.kind === 'audio' || s.mediaType === 'audio')) sent = Math.max(sent, s.packetsSent ?? 0);
  });
  return sent;
}

/**
 * Polls an established call for its first outbound audio packet and records `t_out_rtp`; gives up
 * after 50 polls. Stops as soon as `isCurrent` answers false. Answers a function that stops it.
 */
export function watchOutboundRtp(pc: RTCPeerConnection | undefined, isCurrent: () => boolean, since: number): () => void {
  if (!pc) return () => undefined;
  let polls = 0;
  let busy = false;
  const timer = setInterval(() => {
    if (busy) return;
    if (!isCurrent()) {
      clearInterval(timer);
      return;
    }
    polls += 1;
    const last = polls >= OUTBOUND_RTP_MAX_POLLS;
    busy = true;
    outboundPacketsSent(pc)
      .then(
        (sent) => {
          if (!isCurrent()) {
            clearInterval(timer);
          } else if (sent > 0) {
            clearInterval(timer);
            breadcrumb('sip.timing', 't_out_rtp', { ms: Date.now() - since, packetsSent: sent });
          } else if (last) {
            clearInterval(timer);
            breadcrumb('sip.timing', 't_out_rtp TIMEOUT — no outbound RTP after 10s', undefined, 'warning');
          }
        },
        () => {
          if (last) clearInterval(timer);
        },
      )
      .finally(() => {
        busy = false;
      });
  }, OUTBOUND_RTP_POLL_MS);
  return () => clearInterval(timer);
}

/** Records `t6` when the incoming call's remote audio first carries packets (its track unmutes). */
export function watchFirstInboundPacket(pc: RTCPeerConnection | undefined, since: number): void {
  const track = pc?.getReceivers().find((r) => r.track?.kind === 'audio')?.track;
  if (!track) return;
  const record = () => breadcrumb('sip.timing', 't6', { ms: Date.now() - since });
  if (!track.muted) {
    record();
    return;
  }
  track.addEventListener('unmute', record, { once: true });
}
