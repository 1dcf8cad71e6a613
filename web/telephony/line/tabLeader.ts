// Which browser tab holds the SIP registration. In the desktop shell there is one page and no election.
import { useCallback, useEffect, useRef, useState } from 'react';

import { confirmAlert, isDesktopShell } from '../frame';

export const SIP_LEADER_LOCK_NAME = 'korvanet-orvik-sip-leader';
export const SIP_LEADER_CHANNEL_NAME = 'korvanet-orvik-sip-leader';
export const HEARTBEAT_MS = 2000;
export const LEADER_DEAD_MS = 5000;
export const LEADER_DEAD_HIDDEN_MS = 75000;
export const INITIAL_PROBE_MS = 600;

export type TabRole = 'pending' | 'leader' | 'follower';
type Msg = { type: 'probe' | 'heartbeat' | 'claim' | 'resign'; tabId: string; epoch?: number };

export interface LockManagerLike {
  request: (
    name: string,
    options: { ifAvailable?: boolean; steal?: boolean; signal?: AbortSignal; mode?: 'exclusive' },
    cb: (lock: unknown) => Promise<void>,
  ) => Promise<unknown>;
}

export interface ChannelLike {
  postMessage: (m: Msg) => void;
  close: () => void;
  onmessage: ((e: { data: unknown }) => void) | null;
}

export interface ElectionOptions {
  tabId?: string;
  locks?: LockManagerLike | null;
  createChannel?: (() => ChannelLike) | null;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (h: unknown) => void;
  setInterval?: (fn: () => void, ms: number) => unknown;
  clearInterval?: (h: unknown) => void;
  isHidden?: () => boolean;
  random?: () => number;
}

const randomBase36 = (n: number) => {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
};

export class TabLeaderElection {
  readonly tabId: string;
  readonly mechanism: 'locks' | 'broadcast' | 'none';
  private role: TabRole = 'pending';
  private listeners = new Set<(r: TabRole) => void>();
  private epoch = 0;
  private leaderId: string | null = null;
  private heartbeat: unknown = null;
  private deadTimer: unknown = null;
  private lockGen = 0;
  private releaseLock: (() => void) | null = null;
  private abort: AbortController | null = null;
  private started = false;
  private stopped = false;
  private channel: ChannelLike | null = null;
  private o: Required<Omit<ElectionOptions, 'tabId' | 'locks' | 'createChannel'>> & Pick<ElectionOptions, 'locks' | 'createChannel'>;

  constructor(options: ElectionOptions = {}) {
    this.tabId = options.tabId ?? `${Date.now().toString(36)}-${randomBase36(8)}`;
    this.o = {
      locks: options.locks ?? null,
      createChannel: options.createChannel ?? null,
      setTimeout: options.setTimeout ?? ((fn, ms) => setTimeout(fn, ms)),
      clearTimeout: options.clearTimeout ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>)),
      setInterval: options.setInterval ?? ((fn, ms) => setInterval(fn, ms)),
      clearInterval: options.clearInterval ?? ((h) => clearInterval(h as ReturnType<typeof setInterval>)),
      isHidden: options.isHidden ?? (() => false),
      random: options.random ?? Math.random,
    };
    this.mechanism = this.o.locks ? 'locks' : this.o.createChannel ? 'broadcast' : 'none';
  }

  getRole(): TabRole {
    return this.role;
  }

  subscribe(listener: (r: TabRole) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private setRole(r: TabRole): void {
    if (this.stopped || this.role === r) return;
    this.role = r;
    for (const l of Array.from(this.listeners)) {
      try {
        l(r);
      } catch {
        // ignored
      }
    }
  }

  start(): void {
    if (this.started || this.stopped) return;
    this.started = true;
    if (this.mechanism === 'locks') this.requestLock({ ifAvailable: true });
    else if (this.mechanism === 'broadcast') this.startBroadcast();
    else this.setRole('leader');
  }

  takeover(): void {
    if (!this.started || this.stopped || this.role === 'leader') return;
    if (this.mechanism === 'locks') this.requestLock({ steal: true });
    else if (this.mechanism === 'broadcast') {
      this.epoch += 1;
      this.becomeLeader();
    } else this.setRole('leader');
  }

  stop(): void {
    if (this.stopped) return;
    if (this.mechanism === 'broadcast' && this.role === 'leader') this.post({ type: 'resign', tabId: this.tabId, epoch: this.epoch });
    this.stopped = true;
    this.lockGen++;
    this.abort?.abort();
    this.abort = null;
    this.releaseLock?.();
    this.releaseLock = null;
    this.clearHeartbeat();
    this.clearDead();
    try {
      this.channel?.close();
    } catch {
      // ignored
    }
    this.channel = null;
  }

  // --- locks ---

  private requestLock(mode: { ifAvailable?: boolean; steal?: boolean; wait?: boolean }): void {
    const gen = ++this.lockGen;
    this.abort?.abort();
    this.abort = null;
    const opts: { ifAvailable?: boolean; steal?: boolean; signal?: AbortSignal; mode: 'exclusive' } = { mode: 'exclusive' };
    if (mode.ifAvailable) opts.ifAvailable = true;
    if (mode.steal) opts.steal = true;
    if (mode.wait && typeof AbortController !== 'undefined') {
      this.abort = new AbortController();
      opts.signal = this.abort.signal;
    }
    let p: Promise<unknown>;
    try {
      p = this.o.locks!.request(SIP_LEADER_LOCK_NAME, opts, (lock) => {
        if (gen !== this.lockGen || this.stopped) return Promise.resolve();
        if (!lock) {
          this.setRole('follower');
          queueMicrotask(() => {
            if (gen === this.lockGen && !this.stopped) this.requestLock({ wait: true });
          });
          return Promise.resolve();
        }
        this.setRole('leader');
        return new Promise<void>((resolve) => {
          this.releaseLock = resolve;
        });
      });
    } catch {
      this.setRole('leader');
      return;
    }
    p.catch(() => {
      if (gen !== this.lockGen || this.stopped) return;
      this.releaseLock = null;
      this.setRole('follower');
      this.requestLock({ wait: true });
    });
  }

  // --- broadcast ---

  private post(m: Msg): void {
    try {
      this.channel?.postMessage(m);
    } catch {
      // ignored
    }
  }

  private clearHeartbeat(): void {
    if (this.heartbeat !== null) this.o.clearInterval(this.heartbeat);
    this.heartbeat = null;
  }

  private clearDead(): void {
    if (this.deadTimer !== null) this.o.clearTimeout(this.deadTimer);
    this.deadTimer = null;
  }

  private armDead(ms: number): void {
    this.clearDead();
    this.deadTimer = this.o.setTimeout(() => {
      this.deadTimer = null;
      if (this.stopped || this.role === 'leader') return;
      this.epoch += 1;
      this.becomeLeader();
    }, ms);
  }

  private startBroadcast(): void {
    try {
      this.channel = this.o.createChannel!();
    } catch {
      this.setRole('leader');
      return;
    }
    this.channel.onmessage = (e) => this.onMessage(e.data);
    this.armDead(INITIAL_PROBE_MS);
    this.post({ type: 'probe', tabId: this.tabId });
  }

  private becomeLeader(): void {
    this.clearDead();
    this.leaderId = this.tabId;
    this.post({ type: 'claim', tabId: this.tabId, epoch: this.epoch });
    this.clearHeartbeat();
    this.heartbeat = this.o.setInterval(() => this.post({ type: 'heartbeat', tabId: this.tabId, epoch: this.epoch }), HEARTBEAT_MS);
    this.setRole('leader');
  }

  private follow(tabId: string, epoch: number): void {
    this.clearHeartbeat();
    this.leaderId = tabId;
    this.epoch = Math.max(this.epoch, epoch);
    this.setRole('follower');
    this.armDead(this.o.isHidden() ? LEADER_DEAD_HIDDEN_MS : LEADER_DEAD_MS);
  }

  private onMessage(raw: unknown): void {
    if (this.stopped || !raw || typeof raw !== 'object') return;
    const m = raw as Msg;
    if (typeof m.tabId !== 'string' || m.tabId === this.tabId) return;
    const epoch = typeof m.epoch === 'number' ? m.epoch : 0;
    switch (m.type) {
      case 'probe':
        if (this.role === 'leader') this.post({ type: 'heartbeat', tabId: this.tabId, epoch: this.epoch });
        return;
      case 'heartbeat':
      case 'claim':
        if (this.role === 'leader') {
          if (epoch > this.epoch || (epoch === this.epoch && m.tabId < this.tabId)) this.follow(m.tabId, epoch);
          else this.post({ type: 'heartbeat', tabId: this.tabId, epoch: this.epoch });
        } else if (this.leaderId === null || this.leaderId === m.tabId || epoch >= this.epoch) {
          this.follow(m.tabId, epoch);
        }
        return;
      case 'resign':
        if (m.tabId === this.leaderId) {
          this.leaderId = null;
          this.epoch = Math.max(this.epoch, epoch);
          this.armDead(50 + Math.floor(this.o.random() * 150));
        }
        return;
      default:
        return;
    }
  }
}

export function createBrowserElection(): TabLeaderElection {
  const nav = typeof navigator !== 'undefined' ? (navigator as unknown as { locks?: LockManagerLike }) : undefined;
  const locks = nav?.locks && typeof nav.locks.request === 'function' ? nav.locks : null;
  const hasChannel = typeof BroadcastChannel !== 'undefined';
  return new TabLeaderElection({
    locks,
    createChannel: hasChannel ? () => new BroadcastChannel(SIP_LEADER_CHANNEL_NAME) as unknown as ChannelLike : null,
    isHidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
  });
}

function electionApplies(): boolean {
  return typeof window !== 'undefined' && typeof navigator !== 'undefined' && !isDesktopShell();
}

export function useSipTabLeader(): { isLeader: boolean; isFollower: boolean; takeover: () => void } {
  const [applies] = useState(electionApplies);
  const [role, setRole] = useState<TabRole>(applies ? 'pending' : 'leader');
  const electionRef = useRef<TabLeaderElection | null>(null);

  useEffect(() => {
    if (!applies) return undefined;
    let unsubscribe: (() => void) | null = null;
    const begin = (takeOver: boolean) => {
      const e = createBrowserElection();
      electionRef.current = e;
      unsubscribe = e.subscribe(setRole);
      e.start();
      setRole(e.getRole());
      if (takeOver) e.takeover();
    };
    const end = () => {
      unsubscribe?.();
      unsubscribe = null;
      electionRef.current?.stop();
      electionRef.current = null;
    };
    let openedBySameOrigin = false;
    try {
      openedBySameOrigin = !!window.opener && window.opener.location.origin === window.location.origin;
    } catch {
      openedBySameOrigin = false;
    }
    begin(openedBySameOrigin);
    const onHide = () => {
      end();
      setRole('pending');
    };
    const onShow = (e: PageTransitionEvent) => {
      if (e.persisted && !electionRef.current) begin(false);
    };
    window.addEventListener('pagehide', onHide);
    window.addEventListener('pageshow', onShow as EventListener);
    return () => {
      window.removeEventListener('pagehide', onHide);
      window.removeEventListener('pageshow', onShow as EventListener);
      end();
    };
  }, [applies]);

  const takeover = useCallback(() => electionRef.current?.takeover(), []);
  return { isLeader: role === 'leader', isFollower: role === 'follower', takeover };
}

export function promptUseHereIfOtherTab(o: { isOtherTabActive: boolean; takeOverRegistration: () => void }): boolean {
  if (!o.isOtherTabActive) return false;
  try {
    confirmAlert({
      title: 'Orvik is active in another tab',
      message: 'Use Orvik in this tab to place calls? Calls will ring here instead.',
      confirmText: 'Use here',
      cancelText: 'Not now',
      onConfirm: () => o.takeOverRegistration(),
    });
  } catch {
    // ignored
  }
  return true;
}
