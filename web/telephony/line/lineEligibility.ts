// Whether and as whom the SIP line should be up: the identity key from the session's inputs, eligibility, the
// should-connect flag, and a switch of identity that waits while a call is live.
import type { SipLog } from '../types';
import { buildSipIdentityKey, sessionIsLive, type LineInputs, type LineSlots } from './sipLineRules';

export interface EligibilityHost {
  slots: Pick<LineSlots, 'uaRef' | 'sessionRef' | 'sipIdentityRef' | 'sipStatusRef'>;
  log: SipLog;
  disposed: () => boolean;
  start: () => Promise<void>;
  stop: (reason: string) => Promise<void>;
}

export class LineEligibility {
  private inputs: LineInputs | null = null;
  private desiredKey: string | null = null;
  // The identity key the running agent was started under.
  private agentKey: string | null = null;
  private connectWanted = false;
  private switchDeferred = false;

  constructor(private readonly h: EligibilityHost) {}

  get eligible(): boolean {
    const i = this.inputs;
    return !!i && i.isAuthenticated && this.desiredKey !== null && i.hasProduct('vorn') && i.isTabLeader;
  }

  get shouldConnect(): boolean {
    return this.connectWanted;
  }

  get desired(): string | null {
    return this.desiredKey;
  }

  get wifiOnlyCalling(): boolean {
    return !!this.inputs?.wifiOnlyCalling;
  }

  get deferred(): boolean {
    return this.switchDeferred;
  }

  /** Called on every render: the identity key goes to `desired` at once. */
  setInputs(inputs: LineInputs): void {
    this.inputs = inputs;
    const u = inputs.user;
    this.desiredKey = buildSipIdentityKey({
      isAuthenticated: inputs.isAuthenticated,
      isSwitchingOrg: inputs.isSwitchingOrg,
      userId: u?.id,
      organizationId: u?.organizationId,
      extensionId: u?.extensionId,
      extensionNumber: u?.extensionNumber,
    });
    this.h.slots.sipIdentityRef.current.desired = this.desiredKey;
  }

  agentStarted(key: string | null): void {
    this.agentKey = key;
  }

  agentGone(): void {
    this.agentKey = null;
  }

  /** The line should stay down until eligibility is applied again. */
  release(): void {
    this.connectWanted = false;
  }

  /** The identity effect: runs when signed-in, the key, the product answer or the leader flag change. */
  apply(): void {
    if (this.h.disposed()) return;
    const key = this.desiredKey;
    if (this.agentKey === null || this.agentKey === key) {
      this.switchDeferred = false;
      if (this.eligible) {
        this.connectWanted = true;
        void this.h.start();
      } else {
        const i = this.inputs;
        const reason = !i?.isAuthenticated ? 'signed-out' : key === null ? 'no-identity' : 'not-leader-tab';
        if (this.h.slots.uaRef.current || this.connectWanted || this.h.slots.sipStatusRef.current !== 'idle') void this.h.stop(reason);
      }
      return;
    }
    this.applyIdentitySwitch();
  }

  private applyIdentitySwitch(): void {
    if (sessionIsLive(this.h.slots.sessionRef.current)) {
      this.switchDeferred = true;
      this.connectWanted = false;
      this.h.log('identity.switch.deferred', { reason: 'live-session' });
      return;
    }
    this.switchDeferred = false;
    this.h.log('identity.switch.apply', { from: this.agentKey, to: this.desiredKey });
    const next = this.desiredKey;
    void this.h.stop('identity-change').then(() => {
      if (this.eligible && next !== null && this.desiredKey === next) {
        this.connectWanted = true;
        void this.h.start();
      }
    });
  }

  onCallState(state: string): void {
    if (state === 'idle' && this.switchDeferred) {
      this.h.log('identity.switch.flushAfterCall');
      this.apply();
    }
  }
}
