// DTMF digits of the in-call keypad: RFC 4733 telephone events through the web view's DTMF sender, and
// SIP INFO (application/dtmf-relay) when the call negotiated no telephone-event.
// Digits are what callers type into PIN and card prompts, so no log or report ever carries them.
import { SessionState, type Session } from 'sip.js';

import { peerConnectionOf } from '../media/holdSdp';
import type { SipLog } from '../types';

export const DTMF_TONE_MS = 160;
export const DTMF_GAP_MS = 70;
export const INFO_DTMF_DURATION = 160;
/** An INFO that never gets an answer must not hold the digits behind it for a whole transaction timeout. */
export const INFO_DTMF_MAX_WAIT_MS = 4000;

interface DtmfSenderLike {
  canInsertDTMF?: boolean;
  toneBuffer: string;
  insertDTMF(tones: string, duration?: number, gap?: number): void;
  /** Only a native module's adapter has it (../media/nativeDtmf): where tones it refused later go. */
  onDeferredRefusal?: ((tones: string) => void) | null;
}

/** Queues the digits behind the tones still waiting, so quick presses are never cut off. */
export function insertDtmfDigit(sender: DtmfSenderLike, digit: string, duration = DTMF_TONE_MS, gap = DTMF_GAP_MS): void {
  sender.insertDTMF(`${sender.toneBuffer ?? ''}${digit}`, duration, gap);
}

export function dtmfInfoBody(digit: string): string {
  return `Signal=${digit}\r\nDuration=${INFO_DTMF_DURATION}`;
}

function audioDtmfSender(session: Session): DtmfSenderLike | null {
  const pc = peerConnectionOf(session);
  if (!pc) return null;
  for (const s of pc.getSenders()) {
    const dtmf = (s as RTCRtpSender & { dtmf?: DtmfSenderLike | null }).dtmf;
    if (s.track?.kind === 'audio' && dtmf) return dtmf;
  }
  return null;
}

function sendInfo(session: Session, digit: string): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, INFO_DTMF_MAX_WAIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    session
      .info({
        requestDelegate: { onAccept: done, onReject: done },
        requestOptions: {
          body: { contentDisposition: 'render', contentType: 'application/dtmf-relay', content: dtmfInfoBody(digit) },
        },
      })
      .catch(done);
  });
}

const infoChains = new WeakMap<Session, Promise<void>>();

/** Sends each digit (',' is a pause and sends nothing) as its own INFO, one after the other. */
function sendByInfo(session: Session, digits: string): Promise<void> {
  const previous = infoChains.get(session) ?? Promise.resolve();
  const next = previous.then(async () => {
    for (const digit of digits) {
      if (digit === ',') continue;
      if (session.state !== SessionState.Established) return;
      await sendInfo(session, digit);
    }
  });
  infoChains.set(session, next);
  return next;
}

/** Sends DTMF on an established call; anything else (no call, a ringing call) does nothing. */
export function sendDtmf(session: Session | null | undefined, digits: string, log: SipLog): Promise<void> {
  if (!session || session.state !== SessionState.Established || !digits) return Promise.resolve();
  const sender = audioDtmfSender(session);
  if (sender && sender.canInsertDTMF !== false) {
    if ('onDeferredRefusal' in sender) sender.onDeferredRefusal = (tones) => void sendByInfo(session, tones);
    try {
      insertDtmfDigit(sender, digits);
      log('sendDtmf.rfc4733', { count: digits.length });
      return Promise.resolve();
    } catch (e) {
      log('sendDtmf.rfc4733.failed', { count: digits.length, error: e instanceof Error ? e.name : 'error' });
    }
  }
  log('sendDtmf.info.fallback', { count: digits.length });
  return sendByInfo(session, digits);
}
