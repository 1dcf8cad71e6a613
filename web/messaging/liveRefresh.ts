// What the socket's messaging events ask of the caches, gathered and done once per short window:
// a burst of texts makes one refresh of the conversation lists and one of each thread it touched,
// one read mark of the open conversation, and one write of each thread's status changes, instead
// of one of each per event. A refresh is never started while the last one of its kind is still
// under way; whatever came in meanwhile is done when it ends.
import type { QueryClient, QueryKey } from '@tanstack/react-query';

import { messagingApi } from './api';
import { patchMessageStatus, type ThreadData } from './cachePatches';
import { withHeadRefresh } from './queries/headRefresh';
import { smsKeys } from './queries/keys';

/** The shortest time between two refreshes of the same kind. */
export const LIVE_WINDOW_MS = 200;

export interface StatusChange {
  messageId: string;
  status: string;
  errorCode?: string;
}

interface Pending {
  lists: boolean;
  allThreads: boolean;
  threads: Set<string>;
  reads: Set<string>;
  statuses: Map<string, StatusChange[]>;
}

const empty = (): Pending => ({ lists: false, allThreads: false, threads: new Set(), reads: new Set(), statuses: new Map() });

export class LiveRefresh {
  private pending = empty();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastFlush = -Infinity;
  private listsBusy = false;
  private threadsBusy = false;
  private readsBusy = new Set<string>();

  constructor(private readonly qc: QueryClient) {}

  /** Every conversation list. */
  lists(): void {
    this.pending.lists = true;
    this.schedule();
  }

  /** One conversation's thread. */
  thread(id: string): void {
    this.pending.threads.add(id);
    this.schedule();
  }

  /** Every thread. */
  threads(): void {
    this.pending.allThreads = true;
    this.schedule();
  }

  /** Marks a conversation read at the service, then refreshes the lists. */
  markRead(id: string): void {
    this.pending.reads.add(id);
    this.schedule();
  }

  /** A delivery status to write into a cached thread; one not found there refreshes every thread. */
  status(conversationId: string, change: StatusChange): void {
    const list = this.pending.statuses.get(conversationId) ?? [];
    list.push(change);
    this.pending.statuses.set(conversationId, list);
    this.schedule();
  }

  private schedule(): void {
    if (this.timer !== null) return;
    const wait = Math.max(0, this.lastFlush + LIVE_WINDOW_MS - Date.now());
    this.timer = setTimeout(() => this.flush(), wait);
  }

  private flush(): void {
    this.timer = null;
    this.lastFlush = Date.now();
    const p = this.pending;

    for (const [id, changes] of p.statuses) {
      const key = smsKeys.thread(id);
      let data = this.qc.getQueryData<ThreadData>(key);
      let written = false;
      for (const c of changes) {
        const r = data ? patchMessageStatus(data, c.messageId, c.status, c.errorCode) : { data, found: false };
        if (r.found) {
          data = r.data;
          written = true;
        } else p.allThreads = true;
      }
      if (written) this.qc.setQueryData(key, data);
    }
    p.statuses.clear();

    if (p.lists && !this.listsBusy) {
      p.lists = false;
      this.listsBusy = true;
      void this.refresh(smsKeys.lists, () => (this.pending.lists = true)).finally(() => {
        this.listsBusy = false;
        if (this.pending.lists) this.schedule();
      });
    }

    if ((p.allThreads || p.threads.size > 0) && !this.threadsBusy) {
      const all = p.allThreads;
      const ids = [...p.threads];
      p.allThreads = false;
      p.threads.clear();
      this.threadsBusy = true;
      const done = all
        ? [this.refresh(smsKeys.threads, () => (this.pending.allThreads = true))]
        : ids.map((id) => this.refresh(smsKeys.thread(id), () => this.pending.threads.add(id)));
      void Promise.all(done).finally(() => {
        this.threadsBusy = false;
        if (this.pending.allThreads || this.pending.threads.size > 0) this.schedule();
      });
    }

    for (const id of [...p.reads]) {
      if (this.readsBusy.has(id)) continue;
      p.reads.delete(id);
      this.readsBusy.add(id);
      messagingApi
        .markAsRead(id)
        .then(() => this.lists())
        // a failed read mark is dropped: the next arrival or the next opening marks it again
        .catch(() => undefined)
        .finally(() => {
          this.readsBusy.delete(id);
          if (this.pending.reads.has(id)) this.schedule();
        });
    }
  }

  /**
   * Invalidates the queries under `queryKey`, refetching those on screen from their head. A refetch
   * on screen that did not land (a write's patch cancelled it) is asked for again.
   */
  private async refresh(queryKey: QueryKey, again: () => void): Promise<void> {
    await withHeadRefresh(this.qc, queryKey, () => this.qc.invalidateQueries({ queryKey }));
    const missed = this.qc
      .getQueryCache()
      .findAll({ queryKey, type: 'active' })
      .some((q) => q.state.isInvalidated && q.state.fetchStatus === 'idle' && q.state.fetchFailureCount === 0);
    if (missed) again();
  }
}

const byClient = new WeakMap<QueryClient, LiveRefresh>();

/** The one gatherer of live-event work for a cache. */
export function liveRefreshOf(qc: QueryClient): LiveRefresh {
  let r = byClient.get(qc);
  if (!r) {
    r = new LiveRefresh(qc);
    byClient.set(qc, r);
  }
  return r;
}
