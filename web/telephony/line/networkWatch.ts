// The SIP line and the network: a changed network or a return from offline re-registers, a network known to be
// down takes the line down, Wi-Fi-only calling holds the line off other networks, and a network that comes
// back starts the line at once.
import type { SipLog, SipStatus, SipTransportLostEvent } from '../types';
import { isWifiOnlyAllowed, sessionIsLive, type LineSlots, type NetState } from './sipLineRules';

export interface NetworkWatchHost {
  slots: Pick<LineSlots, 'uaRef' | 'sessionRef' | 'sipStatusRef'>;
  log: SipLog;
  setStatus: (s: SipStatus) => void;
  shouldConnect: () => boolean;
  wifiOnlyCalling: () => boolean;
  generation: () => number;
  /** Rebuilds the line as on the page's return, keeping the displayed status. */
  reregister: () => void;
  /** Starts now with a fresh ladder. */
  startAfresh: () => void;
  dropAgent: (goodbye: boolean) => Promise<void>;
  transportDead: (gen: number, reason: SipTransportLostEvent['reason'], error: string | null) => void;
}

export class NetworkWatch {
  private lastNetKey: string | null = null;
  private wasOffline = false;

  constructor(private readonly h: NetworkWatchHost) {}

  /** The network was last reported down. */
  get offline(): boolean {
    return this.wasOffline;
  }

  /** A report of the connectivity service. */
  report(net: NetState): void {
    const type = net.type || 'unknown';
    const address = net.details?.ipAddress ?? '';
    if (net.isConnected) {
      const prev = this.lastNetKey;
      if (!address && prev !== null && prev.split('|')[0] === type && prev.split('|')[1] !== '') {
        this.h.log('netInfo.ipFlicker.ignored');
        return;
      }
      const key = `${type}|${address}`;
      const wasOffline = this.wasOffline;
      this.lastNetKey = key;
      this.wasOffline = false;
      const allowed = !this.h.wifiOnlyCalling() || isWifiOnlyAllowed(type);
      if (this.h.shouldConnect() && this.h.slots.uaRef.current && prev !== null && allowed && (prev !== key || wasOffline)) {
        if (sessionIsLive(this.h.slots.sessionRef.current)) this.h.log('netInfo.change.liveCall');
        else {
          this.h.log('netInfo.change.reregister');
          this.h.reregister();
          return;
        }
      }
    } else {
      this.wasOffline = true;
      if (this.h.shouldConnect()) this.onNetworkDown();
    }
    if (!this.h.shouldConnect()) return;
    if (this.h.wifiOnlyCalling() && this.h.slots.uaRef.current && !isWifiOnlyAllowed(type)) {
      this.h.log('netInfo.wifiOnly.disconnect');
      void this.h.dropAgent(true);
      this.h.setStatus('wifi_only');
      return;
    }
    if (net.isConnected && (!this.h.wifiOnlyCalling() || isWifiOnlyAllowed(type)) && !this.h.slots.uaRef.current) {
      this.h.log('netInfo.restore');
      this.h.startAfresh();
    }
  }

  /**
   * The network is known to be down: no call can reach the line, so it does not stay "registered". A running
   * agent is taken as dead (calls on it learn of it); a start under way is abandoned. The ladder then waits
   * for the network, whose return starts the line at once.
   */
  private onNetworkDown(): void {
    if (this.h.slots.uaRef.current) {
      this.h.log('netInfo.offline.lineDown');
      this.h.transportDead(this.h.generation(), 'network-offline', null);
      return;
    }
    // a start under way sees the network down at its next step and abandons itself
    const s = this.h.slots.sipStatusRef.current;
    if (s === 'connecting' || s === 'registered') {
      this.h.log('netInfo.offline.startAbandoned');
      this.h.setStatus('error');
    }
  }
}
