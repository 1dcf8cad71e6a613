// The DTMF sender a native WebRTC module would lack: an RTCDTMFSender over the module's per-connection
// can-insert and insert functions, installed as the `dtmf` of its senders. The web view's own
// RTCDTMFSender is used here, so there is no native module and installing answers 'unavailable'.

export const DTMF_DEFAULT_DURATION_MS = 100;
export const DTMF_DEFAULT_GAP_MS = 70;
/** Time after the last tone before the sender takes the next ones. */
export const DTMF_DRAIN_MARGIN_MS = 150;
export const DTMF_REFUSED_RETRY_MS = 250;
const PAUSE_MS = 2000;
const VALID_TONES = /^[0-9A-Da-d#*,]*$/;

/** The native side: whether a connection's sender can insert tones, and the insertion itself. */
export interface NativeDtmfModule {
  canInsertDTMF(peerConnectionId: string, senderId: string): boolean;
  insertDTMF(peerConnectionId: string, senderId: string, tones: string, duration: number, gap: number): boolean;
}

export const hasNativeDtmf = (native: unknown): native is NativeDtmfModule =>
  !!native &&
  typeof (native as NativeDtmfModule).canInsertDTMF === 'function' &&
  typeof (native as NativeDtmfModule).insertDTMF === 'function';

const clamp = (v: unknown, fallback: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, typeof v === 'number' && Number.isFinite(v) ? v : fallback));

/** How long a send keeps the sender busy: every tone but the last, and the drain margin. */
const busyFor = (tones: string, duration: number, gap: number) =>
  DTMF_DRAIN_MARGIN_MS + [...tones.slice(0, -1)].reduce((ms, t) => ms + (t === ',' ? PAUSE_MS : duration + gap), 0);

export class NativeRTCDTMFSender {
  /** Set by the call's DTMF path: where tones the native side refused twice go (SIP INFO). */
  onDeferredRefusal: ((tones: string) => void) | null = null;
  private queue = '';
  private busyUntil = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private duration = DTMF_DEFAULT_DURATION_MS;
  private gap = DTMF_DEFAULT_GAP_MS;

  constructor(
    private readonly native: NativeDtmfModule,
    private readonly peerConnectionId: string,
    private readonly senderId: string,
    private readonly now: () => number = Date.now,
  ) {}

  get canInsertDTMF(): boolean {
    try {
      return this.native.canInsertDTMF(this.peerConnectionId, this.senderId) === true;
    } catch {
      return false;
    }
  }

  /** Tones waiting here are the native side's; nothing is reported as pending. */
  get toneBuffer(): string {
    return '';
  }

  insertDTMF(tones: string, duration?: number, gap?: number): void {
    if (!VALID_TONES.test(tones)) throw new Error(`InvalidCharacterError: invalid DTMF tones "${tones}"`);
    if (!this.canInsertDTMF) throw new Error('InvalidStateError: native DTMF sender cannot insert DTMF');
    this.duration = clamp(duration, DTMF_DEFAULT_DURATION_MS, 40, 6000);
    this.gap = clamp(gap, DTMF_DEFAULT_GAP_MS, 30, 6000);
    if (!tones) return;
    if (this.queue || this.now() < this.busyUntil) {
      this.queue += tones;
      this.scheduleFlush(Math.max(0, this.busyUntil - this.now()));
      return;
    }
    if (this.send(tones) !== null) throw new Error('InvalidStateError: native DTMF sender refused insertDTMF');
  }

  /** Null when the native side took the tones, else why not. */
  private send(tones: string): string | null {
    let refusal: string | null = 'native insertDTMF refused';
    try {
      if (this.native.insertDTMF(this.peerConnectionId, this.senderId, tones, this.duration, this.gap) === true) refusal = null;
    } catch (e) {
      refusal = e instanceof Error ? e.message : String(e);
    }
    if (refusal === null) this.busyUntil = this.now() + busyFor(tones, this.duration, this.gap);
    return refusal;
  }

  private scheduleFlush(delay: number, retried = false): void {
    if (this.timer) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      const tones = this.queue;
      if (!tones) return;
      if (this.now() < this.busyUntil) return this.scheduleFlush(this.busyUntil - this.now(), retried);
      this.queue = '';
      const error = this.send(tones);
      if (error === null) return;
      if (!retried) {
        this.queue = tones + this.queue;
        return this.scheduleFlush(DTMF_REFUSED_RETRY_MS, true);
      }
      if (this.onDeferredRefusal) {
        console.warn(`[dtmf] deferred RFC 4733 insert refused twice, ${tones.length} tone(s) sent via fallback: ${error}`);
        this.onDeferredRefusal(tones);
      } else {
        console.warn(`[dtmf] deferred RFC 4733 insert refused, ${tones.length} tone(s) not delivered: ${error}`);
      }
    }, delay);
  }
}

export type DtmfInstallResult = 'installed' | 'already-present' | 'no-native-method' | 'unavailable';

interface SenderShape {
  track?: { kind?: string } | null;
  _peerConnectionId?: string;
  _id?: string;
}

/** Gives the module's sender type a `dtmf` that answers one adapter per audio sender. */
export function installDtmfSender(
  webrtc: { RTCRtpSender?: { prototype: object }; native?: unknown } | null | undefined,
): DtmfInstallResult {
  const proto = webrtc?.RTCRtpSender?.prototype;
  if (!proto) return 'unavailable';
  if ('dtmf' in proto) return 'already-present';
  const native = webrtc?.native;
  if (!hasNativeDtmf(native)) return 'no-native-method';
  const adapters = new WeakMap<object, NativeRTCDTMFSender>();
  Object.defineProperty(proto, 'dtmf', {
    configurable: true,
    get(this: SenderShape) {
      if (this.track?.kind !== 'audio' || !this._peerConnectionId || !this._id) return null;
      let adapter = adapters.get(this);
      if (!adapter) {
        adapter = new NativeRTCDTMFSender(native, this._peerConnectionId, this._id);
        adapters.set(this, adapter);
      }
      return adapter;
    },
  });
  return 'installed';
}

let installed: DtmfInstallResult | null = null;

/** The web view has no native WebRTC module (its own RTCDTMFSender is used), so: 'unavailable'. */
export function installNativeDtmfSender(): DtmfInstallResult {
  installed ??= installDtmfSender(null);
  return installed;
}
