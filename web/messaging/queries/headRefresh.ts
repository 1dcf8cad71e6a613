// The refresh of a paged list that a live event asks for. A text moves its conversation to the top
// of the inbox and its message to the newest end of the thread, so such a refresh fetches pages from
// the top only until one holds nothing the cache does not already hold; the loaded rows after that
// page are kept as they were (cut into pages again) instead of being fetched one page after another.
// Every other refetch (a write settled, a focus, a reconnect, a pull, a poll) fetches every loaded
// page, and until one has completed an invalidated list takes no head refresh: what changed there
// may sit anywhere in the list.
import { hashKey, type QueryClient, type QueryFunctionContext, type QueryKey } from '@tanstack/react-query';

export interface PageShape<P, R> {
  size: number;
  rowsOf: (page: P | undefined) => R[];
  idOf: (row: R) => string;
  /** A row the client added (an optimistic message): a refetch replaces it, so it is never kept. */
  clientOnly?: (row: R) => boolean;
  /** Whether a page has one after it. */
  hasNext: (page: P) => boolean;
  /** A page of kept rows, shaped like `head`, the fresh first page. */
  build: (rows: R[], head: P) => P;
}

type Kind = 'head' | 'full' | 'next';

interface ClientState {
  armed: Set<string>;
  arming: boolean;
  /** Lists invalidated by something else and not fetched whole since. */
  owed: Set<string>;
  /** The kind of each list's latest fetch. */
  latest: Map<string, Kind>;
}

interface Run<P, R> {
  kind: Kind;
  rows?: R[];
  index?: Map<string, number>;
  hadMore?: boolean;
  seen: Set<string>;
  head?: P;
  /** Kept rows to serve from `served` on, once a fetched page held nothing new; null before that or after. */
  tail: R[] | null;
  served: number;
}

const clients = new WeakMap<QueryClient, ClientState>();
const runs = new WeakMap<AbortSignal, Run<unknown, unknown>>();

function stateOf(qc: QueryClient): ClientState {
  let st = clients.get(qc);
  if (st) return st;
  const state: ClientState = { armed: new Set(), arming: false, owed: new Set(), latest: new Map() };
  qc.getQueryCache().subscribe((e) => {
    if (e.type !== 'updated') return;
    const hash = e.query.queryHash;
    if (e.action.type === 'invalidate' && !state.arming) state.owed.add(hash);
    else if (e.action.type === 'success' && !e.action.manual && state.latest.get(hash) === 'full') state.owed.delete(hash);
  });
  clients.set(qc, state);
  st = state;
  return st;
}

/**
 * Runs `invalidate`, which starts the refetches at once, with a head refresh for each query under
 * `queryKey` that may take one.
 */
export function withHeadRefresh<T>(qc: QueryClient, queryKey: QueryKey, invalidate: () => T): T {
  const st = stateOf(qc);
  for (const q of qc.getQueryCache().findAll({ queryKey })) if (!st.owed.has(q.queryHash)) st.armed.add(q.queryHash);
  st.arming = true;
  try {
    return invalidate();
  } finally {
    st.arming = false;
    st.armed.clear();
  }
}

const sameRow = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

/**
 * One page of a paged query, from its query function: fetched with the query's signal, or, during a
 * head refresh past the first page that held nothing new, cut from the rows the cache kept.
 */
export async function fetchPageOf<P, R>(
  ctx: Pick<QueryFunctionContext<QueryKey, unknown>, 'client' | 'queryKey' | 'signal' | 'pageParam'>,
  shape: PageShape<P, R>,
  fetchPage: (signal: AbortSignal) => Promise<P>,
): Promise<P> {
  const { client, queryKey, signal } = ctx;
  const st = stateOf(client);
  const hash = hashKey(queryKey);
  let run = runs.get(signal) as Run<P, R> | undefined;
  if (!run) {
    run = { kind: 'next', seen: new Set(), tail: null, served: 0 };
    if (ctx.pageParam === undefined) {
      // the first page: a head refresh when one was asked for and pages follow, else every page
      const before = client.getQueryData<{ pages?: P[] }>(queryKey)?.pages;
      if (st.armed.delete(hash) && Array.isArray(before) && before.length > 1) {
        const rows = before.flatMap((p) => shape.rowsOf(p));
        run.kind = 'head';
        run.rows = rows;
        run.index = new Map();
        rows.forEach((r, i) => {
          const id = shape.idOf(r);
          if (!run!.index!.has(id)) run!.index!.set(id, i);
        });
        run.hadMore = shape.hasNext(before[before.length - 1]);
      } else run.kind = 'full';
    }
    runs.set(signal, run as Run<unknown, unknown>);
    st.latest.set(hash, run.kind);
  }

  if (run.kind === 'head' && run.tail && run.head !== undefined) {
    // a cursor into the kept rows, not a copy of what is left per page: hundreds of loaded pages
    // would copy the rows after each one again
    const chunk = run.tail.slice(run.served, run.served + shape.size);
    // kept rows that run out before the pages do: the rest comes from the service
    if (chunk.length === shape.size || !run.hadMore) {
      run.served += chunk.length;
      return shape.build(chunk, run.head);
    }
    run.tail = null;
    run.kind = 'next';
  }

  const page = await fetchPage(signal);
  if (run.kind !== 'head') return page;
  if (run.head === undefined) run.head = page;
  const fresh = shape.rowsOf(page).filter((r) => !shape.clientOnly?.(r));
  for (const r of fresh) run.seen.add(shape.idOf(r));
  const unchanged =
    fresh.length > 0 &&
    fresh.every((r) => {
      const i = run.index!.get(shape.idOf(r));
      return i !== undefined && sameRow(run.rows![i], r);
    });
  if (unchanged) {
    const boundary = run.index!.get(shape.idOf(fresh[fresh.length - 1]))!;
    run.tail = run.rows!.slice(boundary + 1).filter((r) => !run.seen.has(shape.idOf(r)) && !shape.clientOnly?.(r));
    run.served = 0;
  }
  return page;
}
