// The SIP line's registration: the REGISTER of an agent, its rejections and timeout, a lapse, the retry of a
// refresh that failed under a live call, and the keep-alive ping of a registered agent.
import { Registerer, RegistererState, UserAgent, type Session } from 'sip.js';
import { emitSipTransportLost, noteSipLineRegistered } from './lineReadiness';
import { startKeepAlivePing } from '../recovery/keepAlive';
import { report, setTag } from '../diagnostics/telemetry';
import type { SipLog, SipStatus, SipTransportLostEvent } from '../types';
import type { ReconnectLadder } from './reconnectLadder';
import {
  RECONNECT_LADDER_S,
  REGISTER_TIMEOUT_MS,
  AUTH_REJECTION_LIMIT,
  REGISTRATION_EXPIRES_S,
  AUTH_RETRY_DETAIL,
  AUTH_STOPPED_DETAIL,
  RATE_LIMIT_DETAIL,
  SERVER_ERROR_DETAIL,
  shouldCaptureUaStartFailure,
  errorText,
  sessionIsLive,
  type LineSlots,
} from './sipLineRules';

export interface RegistrationHost {
  slots: Pick<LineSlots, 'registererRef' | 'realmRef' | 'sessionRef' | 'sipIdentityRef' | 'setSipErrorDetail'>;
  ladder: ReconnectLadder;
  log: SipLog;
  setStatus: (s: SipStatus) => void;
  random: () => number;
  generation: () => number;
  shouldConnect: () => boolean;
  /** The agent registered: the start's failure streak begins again. */
  registered: () => void;
  clearLine: () => void;
  dropAgent: () => Promise<void>;
  retireAgent: (ua: UserAgent) => void;
  transportDead: (gen: number, reason: SipTransportLostEvent['reason'], error: string | null) => void;
}

export class LineRegistration {
  private registerer: Registerer | null = null;
  private registerTimer: ReturnType<typeof setTimeout> | null = null;
  private reRegisterTimer: ReturnType<typeof setTimeout> | null = null;
  private stopPing: (() => void) | null = null;
  private authRejections = 0;
  private lastRegistration: { generation: number; at: number } | null = null;

  constructor(private readonly h: RegistrationHost) {}

  get isRegistered(): boolean {
    return !!this.registerer && this.registerer.state === RegistererState.Registered;
  }

  get authRejectionCount(): number {
    return this.authRejections;
  }

  /** Takes the registerer out of the line's slots for a teardown and answers it. */
  release(): Registerer | null {
    const reg = this.registerer;
    this.registerer = null;
    if (this.h.slots.registererRef) this.h.slots.registererRef.current = null;
    return reg;
  }

  /** The line is cleared: no identity is active and no registration stands. */
  forget(): void {
    this.h.slots.sipIdentityRef.current.active = null;
    noteSipLineRegistered(false);
    this.lastRegistration = null;
  }

  cancelTimers(): void {
    if (this.registerTimer) clearTimeout(this.registerTimer);
    this.registerTimer = null;
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.reRegisterTimer = null;
    this.stopPing?.();
    this.stopPing = null;
  }

  register(gen: number, ua: UserAgent, key: string): void {
    const registerer = new Registerer(ua, { expires: REGISTRATION_EXPIRES_S, regId: 1 });
    this.registerer = registerer;
    if (this.h.slots.registererRef) this.h.slots.registererRef.current = registerer;
    let rejectionHandled = false;
    registerer.stateChange.addListener((state) => {
      if (gen !== this.h.generation()) return;
      if (state === RegistererState.Registered) {
        this.h.log('registerer.registered');
        this.lastRegistration = { generation: gen, at: Date.now() };
        noteSipLineRegistered(true);
        this.h.setStatus('registered');
        this.h.slots.sipIdentityRef.current.active = key;
        this.h.slots.setSipErrorDetail(null);
        this.h.ladder.registered();
        this.authRejections = 0;
        this.h.registered();
        this.cancelTimers();
        setTag('sipLadderExhausted', 'false');
        this.stopPing = startKeepAlivePing(ua, this.h.slots.realmRef.current, () => {
          if (gen !== this.h.generation()) return;
          this.h.log('transport.keepaliveTimeout');
          this.h.transportDead(gen, 'keepalive-timeout', null);
        });
      } else if (state === RegistererState.Unregistered) {
        // SIP.js reports Unregistered just before it hands over a rejection of our REGISTER; the rejection
        // handler then decides. Only an Unregistered that no rejection follows is a lapse.
        if ((registerer as unknown as { waiting: boolean }).waiting) {
          rejectionHandled = false;
          queueMicrotask(() => {
            if (!rejectionHandled && gen === this.h.generation()) this.onUnregistered(gen, ua);
          });
          return;
        }
        this.onUnregistered(gen, ua);
      } else if (state === RegistererState.Terminated) {
        this.h.setStatus('idle');
        this.h.clearLine();
      }
    });
    this.h.log('register', { expires: REGISTRATION_EXPIRES_S });
    let sent: Promise<unknown>;
    try {
      sent = registerer.register({
        requestDelegate: {
          onReject: (response) => {
            rejectionHandled = true;
            if (gen !== this.h.generation()) return;
            this.onRegisterRejected(response.message.statusCode ?? 0);
          },
        },
      });
    } catch (e) {
      sent = Promise.reject(e);
    }
    sent.catch((e) => {
      if (gen !== this.h.generation()) return;
      const message = errorText(e);
      this.h.log('register.failed', { error: message });
      if (shouldCaptureUaStartFailure(message)) report(e, { tags: { sipPhase: 'register' } });
      this.h.setStatus('error');
      // A REGISTER that could not even be sent leaves nothing to wait for: take the agent down and climb
      // the ladder instead of waiting for a resume event.
      void this.h.dropAgent();
      this.h.ladder.schedule();
    });
    this.registerTimer = setTimeout(() => {
      this.registerTimer = null;
      if (gen !== this.h.generation() || registerer.state === RegistererState.Registered) return;
      this.h.log('register.timeout');
      void this.h.dropAgent();
      if (this.h.shouldConnect()) this.h.ladder.schedule();
    }, REGISTER_TIMEOUT_MS);
  }

  private onUnregistered(gen: number, ua: UserAgent): void {
    this.h.log('registerer.unregistered');
    const session = this.h.slots.sessionRef.current;
    const live = sessionIsLive(session);
    if (live && (session as Session).userAgent === ua && ua.transport.isConnected() && this.registerer) {
      // A refresh refused or unanswered on a working socket does not end the call: the line retries the
      // registration on this agent while the call goes on.
      this.h.log('register.refreshFailed.liveCall');
      this.h.setStatus('error');
      this.h.slots.sipIdentityRef.current.active = null;
      noteSipLineRegistered(false);
      this.retryRegistration(gen);
      return;
    }
    this.h.setStatus('idle');
    this.h.clearLine();
    if (live) {
      emitSipTransportLost({ reason: 'registration-lapsed', session: session as Session, uaGen: gen, at: Date.now(), error: null });
    }
    // Retired even while a deferred identity switch holds the line, so the switch can start afresh after the call.
    this.h.retireAgent(ua);
    if (this.h.shouldConnect()) this.h.ladder.schedule();
  }

  private retryRegistration(gen: number): void {
    const n = this.h.ladder.climb();
    const delay = Math.round(RECONNECT_LADDER_S[Math.min(n, 5)] * 1000 * (1 + 0.25 * this.h.random()));
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.h.log('register.retry.schedule', { attempt: n + 1, delay });
    this.reRegisterTimer = setTimeout(() => {
      this.reRegisterTimer = null;
      const reg = this.registerer;
      if (gen !== this.h.generation() || !reg) return;
      try {
        reg.register().catch(() => undefined);
      } catch {
        // the registerer's state listener decides
      }
    }, delay);
  }

  private onRegisterRejected(code: number): void {
    this.h.log('register.rejected', { code });
    report(`SIP REGISTER rejected: ${code}`, {
      level: 'warning',
      tags: { sipPhase: 'register', statusCode: code, reconnectAttempt: this.h.ladder.attempt },
    });
    void this.h.dropAgent();
    let reconnect = true;
    if (code === 401 || code === 403) {
      this.authRejections++;
      if (this.authRejections >= AUTH_REJECTION_LIMIT) {
        this.h.log('register.authError.stopped');
        this.h.setStatus('auth_error');
        this.h.slots.setSipErrorDetail(AUTH_STOPPED_DETAIL);
        reconnect = false;
      } else {
        this.h.setStatus('error');
        this.h.slots.setSipErrorDetail(AUTH_RETRY_DETAIL);
      }
    } else {
      this.authRejections = 0;
      if (code === 429) {
        this.h.setStatus('error');
        this.h.slots.setSipErrorDetail(RATE_LIMIT_DETAIL);
        this.h.ladder.holdAt(5);
      } else if (code === 423) {
        this.h.log('register.423.intervalTooBrief');
        this.h.setStatus('error');
      } else if (!code || code >= 500) {
        this.h.setStatus('server_error');
        this.h.slots.setSipErrorDetail(SERVER_ERROR_DETAIL);
      } else {
        this.h.setStatus('error');
      }
    }
    if (reconnect && this.h.shouldConnect()) this.h.ladder.schedule();
  }
}
