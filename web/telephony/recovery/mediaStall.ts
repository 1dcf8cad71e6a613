// The media-stall watchdog: a call whose inbound audio packets stop growing for 40 s while ICE still
// reports a connection has lost its far end (a BYE that never landed); it is ended.
import type { Session } from 'sip.js';

import { breadcrumb, report } from '../diagnostics/telemetry';
import { isIceConnected, type WatchdogHost } from './iceRestart';
import { isRemoteHoldSdp } from './remoteHold';

export const MEDIA_STALL_PERIOD_MS = 5000;
export const MEDIA_STALL_LIMIT = 8;

type StatsEntry = { type?: string; kind?: string; mediaType?: string; packetsReceived?: number };

export function firstAudioReceiver(pc: RTCPeerConnection | undefined): RTCRtpReceiver | undefined {
  return pc?.getReceivers().find((r) => r.track?.kind === 'audio');
}

/**
 * The largest inbound audio packet count of the first audio receiver. null when it cannot be read, and
 * also when the statistics hold no inbound audio entry yet: that count is unknown, not zero.
 */
export async function readInboundPackets(pc: RTCPeerConnection | undefined): Promise<number | null> {
  const receiver = firstAudioReceiver(pc);
  if (!receiver) return null;
  try {
    const stats = await receiver.getStats();
    let packets: number | null = null;
    stats.forEach((s: StatsEntry) => {
      if (s.type === 'inbound-rtp' && (s.kind === 'audio' || s.mediaType === 'audio') && typeof s.packetsReceived === 'number') {
        packets = Math.max(packets ?? 0, s.packetsReceived);
      }
    });
    return packets;
  } catch {
    return null;
  }
}

/** Counts 5-second periods without new inbound packets; answers the stop function. */
export function startMediaStallWatchdog(session: Session, pc: RTCPeerConnection, host: WatchdogHost): () => void {
  let last = -1;
  let count = 0;
  let stopped = false;
  const stop = () => {
    stopped = true;
    clearInterval(timer);
  };
  const check = async () => {
    if (stopped) return;
    if (!host.isCurrent(session)) return stop();
    if (host.isOnHold()) {
      count = 0;
      return;
    }
    if (isRemoteHoldSdp(pc.remoteDescription?.sdp)) {
      count = 0;
      last = -1;
      return;
    }
    if (!isIceConnected(pc.iceConnectionState)) {
      count = 0;
      return;
    }
    const packets = await readInboundPackets(pc);
    if (stopped || packets === null) return;
    if (last >= 0 && packets <= last) count++;
    else count = 0;
    last = packets;
    if (count < MEDIA_STALL_LIMIT) return;
    stop();
    if (!host.isCurrent(session)) return;
    breadcrumb('sip', 'media-stall watchdog fired — inbound RTP dead 40s, ICE still connected (orphaned dialog)', undefined, 'warning');
    report('sip-call-media-stall-teardown', { level: 'warning', fingerprint: ['sip-call-media-stall-teardown'] });
    host.endAfterWatchdog(session, 'media-stall');
  };
  const timer = setInterval(() => void check(), MEDIA_STALL_PERIOD_MS);
  return stop;
}
