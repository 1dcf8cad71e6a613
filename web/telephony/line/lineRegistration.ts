// The SIP line's REGISTER, its rejections and retries, the reconnect ladder and the TURN refresh.
import { Registerer, RegistererState, UserAgent, type Session } from 'sip.js';
import { emitSipTransportLost, noteSipLineRegistered } from './lineReadiness';
import { startKeepAlivePing } from '../recovery/keepAlive';
import { report, setTag } from '../diagnostics/telemetry';
import {
  RECONNECT_LADDER_S,
  MAX_RECONNECT_ATTEMPTS,
  SUSTAINED_RETRY_MS,
  TURN_RETRY_BACKOFF_MS,
  TURN_UNCONFIGURED_RECHECK_MS,
  REGISTER_TIMEOUT_MS,
  AUTH_REJECTION_LIMIT,
  REGISTRATION_EXPIRES_S,
  AUTH_RETRY_DETAIL,
  AUTH_STOPPED_DETAIL,
  RATE_LIMIT_DETAIL,
  SERVER_ERROR_DETAIL,
  EXHAUSTED_DETAIL,
  isTurnUnavailable,
  turnRefreshDelayMs,
  applyIceServersToUa,
  shouldCaptureUaStartFailure,
  errorText,
  type TurnOutcome,
  sessionIsLive,
} from './sipLineRules';
import { LineBase } from './lineBase';

export abstract class LineRegistration extends LineBase {
  // --- REGISTER ---

  protected register(gen: number, ua: UserAgent, key: string): void {
    const registerer = new Registerer(ua, { expires: REGISTRATION_EXPIRES_S, regId: 1 });
    this.registerer = registerer;
    if (this.slots.registererRef) this.slots.registererRef.current = registerer;
    let rejectionHandled = false;
    registerer.stateChange.addListener((state) => {
      if (gen !== this.generation) return;
      if (state === RegistererState.Registered) {
        this.log('registerer.registered');
        this.lastRegistration = { generation: gen, at: Date.now() };
        noteSipLineRegistered(true);
        this.setStatus('registered');
        this.slots.sipIdentityRef.current.active = key;
        this.slots.setSipErrorDetail(null);
        this.attempt = 0;
        this.authRejections = 0;
        this.startFailureStreak = 0;
        this.exhaustionReported = false;
        this.cancelRegisterTimer();
        setTag('sipLadderExhausted', 'false');
        this.stopPing = startKeepAlivePing(ua, this.slots.realmRef.current, () => {
          if (gen !== this.generation) return;
          this.log('transport.keepaliveTimeout');
          this.onTransportDead(gen, 'keepalive-timeout', null);
        });
      } else if (state === RegistererState.Unregistered) {
        // SIP.js reports Unregistered just before it hands over a rejection of our REGISTER; the rejection
        // handler then decides. Only an Unregistered that no rejection follows is a lapse.
        if ((registerer as unknown as { waiting: boolean }).waiting) {
          rejectionHandled = false;
          queueMicrotask(() => {
            if (!rejectionHandled && gen === this.generation) this.onUnregistered(gen, ua);
          });
          return;
        }
        this.onUnregistered(gen, ua);
      } else if (state === RegistererState.Terminated) {
        this.setStatus('idle');
        this.clearLine();
      }
    });
    this.log('register', { expires: REGISTRATION_EXPIRES_S });
    let sent: Promise<unknown>;
    try {
      sent = registerer.register({
        requestDelegate: {
          onReject: (response) => {
            rejectionHandled = true;
            if (gen !== this.generation) return;
            this.onRegisterRejected(response.message.statusCode ?? 0);
          },
        },
      });
    } catch (e) {
      sent = Promise.reject(e);
    }
    sent.catch((e) => {
      if (gen !== this.generation) return;
      const message = errorText(e);
      this.log('register.failed', { error: message });
      if (shouldCaptureUaStartFailure(message)) report(e, { tags: { sipPhase: 'register' } });
      this.setStatus('error');
      // A REGISTER that could not even be sent leaves nothing to wait for: take the agent down and climb
      // the ladder instead of waiting for a resume event.
      void this.dropAgent();
      this.scheduleReconnect();
    });
    this.registerTimer = setTimeout(() => {
      this.registerTimer = null;
      if (gen !== this.generation || registerer.state === RegistererState.Registered) return;
      this.log('register.timeout');
      void this.dropAgent();
      if (this.shouldConnect) this.scheduleReconnect();
    }, REGISTER_TIMEOUT_MS);
  }

  protected onUnregistered(gen: number, ua: UserAgent): void {
    this.log('registerer.unregistered');
    const session = this.slots.sessionRef.current;
    const live = sessionIsLive(session);
    if (live && (session as Session).userAgent === ua && ua.transport.isConnected() && this.registerer) {
      // A refresh refused or unanswered on a working socket does not end the call: the line retries the
      // registration on this agent while the call goes on.
      this.log('register.refreshFailed.liveCall');
      this.setStatus('error');
      this.slots.sipIdentityRef.current.active = null;
      noteSipLineRegistered(false);
      this.retryRegistration(gen);
      return;
    }
    this.setStatus('idle');
    this.clearLine();
    if (live) {
      emitSipTransportLost({ reason: 'registration-lapsed', session: session as Session, uaGen: gen, at: Date.now(), error: null });
    }
    // Retired even while a deferred identity switch holds the line, so the switch can start afresh after the call.
    this.retireAgent(ua);
    if (this.shouldConnect) this.scheduleReconnect();
  }

  protected retryRegistration(gen: number): void {
    const n = this.attempt;
    const delay = Math.round(RECONNECT_LADDER_S[Math.min(n, 5)] * 1000 * (1 + 0.25 * (this.deps.random ?? Math.random)()));
    if (n < MAX_RECONNECT_ATTEMPTS) this.attempt = n + 1;
    if (this.reRegisterTimer) clearTimeout(this.reRegisterTimer);
    this.log('register.retry.schedule', { attempt: n + 1, delay });
    this.reRegisterTimer = setTimeout(() => {
      this.reRegisterTimer = null;
      const reg = this.registerer;
      if (gen !== this.generation || !reg) return;
      try {
        reg.register().catch(() => undefined);
      } catch {
        // the registerer's state listener decides
      }
    }, delay);
  }

  protected onRegisterRejected(code: number): void {
    this.log('register.rejected', { code });
    report(`SIP REGISTER rejected: ${code}`, {
      level: 'warning',
      tags: { sipPhase: 'register', statusCode: code, reconnectAttempt: this.attempt },
    });
    void this.dropAgent();
    let reconnect = true;
    if (code === 401 || code === 403) {
      this.authRejections++;
      if (this.authRejections >= AUTH_REJECTION_LIMIT) {
        this.log('register.authError.stopped');
        this.setStatus('auth_error');
        this.slots.setSipErrorDetail(AUTH_STOPPED_DETAIL);
        reconnect = false;
      } else {
        this.setStatus('error');
        this.slots.setSipErrorDetail(AUTH_RETRY_DETAIL);
      }
    } else {
      this.authRejections = 0;
      if (code === 429) {
        this.setStatus('error');
        this.slots.setSipErrorDetail(RATE_LIMIT_DETAIL);
        this.attempt = Math.max(this.attempt, 5);
      } else if (code === 423) {
        this.log('register.423.intervalTooBrief');
        this.setStatus('error');
      } else if (!code || code >= 500) {
        this.setStatus('server_error');
        this.slots.setSipErrorDetail(SERVER_ERROR_DETAIL);
      } else {
        this.setStatus('error');
      }
    }
    if (reconnect && this.shouldConnect) this.scheduleReconnect();
  }

  // --- reconnect ladder ---

  protected reportExhaustion(trigger: string): void {
    setTag('sipLadderExhausted', 'true');
    if (this.exhaustionReported) return;
    this.exhaustionReported = true;
    report('SIP reconnect exhausted — client unregistered', {
      level: 'error',
      fingerprint: ['sip-reconnect-exhausted'],
      tags: { sipPhase: 'reconnect-exhausted', gaveUpTrigger: trigger },
    });
  }

  scheduleReconnect(): void {
    if (this.reconnectTimer || this.netCheckInFlight || this.disposed) return;
    const n = this.attempt;
    if (n >= MAX_RECONNECT_ATTEMPTS) {
      this.log('reconnect.maxAttemptsReached');
      this.reportExhaustion('reconnect-ladder');
      this.setStatus('failed');
      this.slots.setSipErrorDetail(EXHAUSTED_DETAIL);
    }
    const base = n >= MAX_RECONNECT_ATTEMPTS ? SUSTAINED_RETRY_MS : RECONNECT_LADDER_S[Math.min(n, 5)] * 1000;
    const delay = Math.round(base * (1 + 0.25 * (this.deps.random ?? Math.random)()));
    if (n < MAX_RECONNECT_ATTEMPTS) this.attempt = n + 1;
    const arm = (event: string) => {
      this.log(event, { attempt: n + 1, delay });
      this.reconnectTimer = setTimeout(() => {
        this.reconnectTimer = null;
        if (this.shouldConnect) void this.start();
      }, delay);
    };
    this.netCheckInFlight = true;
    this.deps.fetchNet().then(
      (net) => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        if (net.isConnected === false) this.log('reconnect.noNetwork.deferred');
        else arm(n >= MAX_RECONNECT_ATTEMPTS ? 'reconnect.sustained.schedule' : 'reconnect.schedule');
      },
      () => {
        if (!this.netCheckInFlight) return;
        this.netCheckInFlight = false;
        arm('reconnect.netInfoError.schedule');
      },
    );
  }

  // --- TURN refresh ---

  protected scheduleFirstTurnRefresh(gen: number, turn: TurnOutcome): void {
    if (turn.kind === 'ok') this.armTurn(gen, turnRefreshDelayMs(turn.value.ttl), 0);
    else if (turn.kind === 'unconfigured') this.armTurn(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
    else if (turn.kind === 'failed') this.armTurn(gen, TURN_RETRY_BACKOFF_MS[0], 1);
    else {
      void turn.pending.then((late) => {
        if (gen !== this.generation) return;
        if (late.kind === 'ok' && applyIceServersToUa(this.slots.uaRef.current, late.value.iceServers)) {
          this.log('turn.late.applied');
          this.armTurn(gen, turnRefreshDelayMs(late.value.ttl), 0);
        } else if (late.kind === 'unconfigured') this.armTurn(gen, TURN_UNCONFIGURED_RECHECK_MS, 1);
        else this.armTurn(gen, TURN_RETRY_BACKOFF_MS[0], 1);
      });
    }
  }

  protected armTurn(gen: number, delay: number, failures: number): void {
    this.cancelTurn();
    const ua = this.slots.uaRef.current;
    this.turnTimer = setTimeout(() => {
      this.turnTimer = null;
      if (gen !== this.generation || this.slots.uaRef.current !== ua || !ua) return;
      this.deps.getTurnCredentials().then(
        (value) => {
          if (gen !== this.generation || this.slots.uaRef.current !== ua) return;
          if (value && Array.isArray(value.iceServers) && value.iceServers.length > 0 && applyIceServersToUa(ua, value.iceServers)) {
            this.log('turn.refreshed');
            this.armTurn(gen, turnRefreshDelayMs(value.ttl), 0);
          } else {
            this.armTurn(gen, TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
          }
        },
        (e) => {
          if (gen !== this.generation || this.slots.uaRef.current !== ua) return;
          this.log('turn.refreshFailed');
          this.armTurn(gen, isTurnUnavailable(e) ? TURN_UNCONFIGURED_RECHECK_MS : TURN_RETRY_BACKOFF_MS[Math.min(failures, 3)], failures + 1);
        },
      );
    }, delay);
  }
}
