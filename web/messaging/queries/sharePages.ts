// How a paged list's new answer keeps what it shares with the cached one. The default structural
// sharing compares rows by their place: a text moves its conversation to the top of the inbox and
// adds a message at the newest end of a thread, every later row shifts by one, and each is compared
// with its neighbour and copied, so every drawn row gets a new object and draws again. Here a row is
// matched with the cached row of the same id wherever that stood, and kept (the same object) when it
// is equal; a page whose rows and other fields all stayed is kept, and so is the whole answer.
import { replaceEqualDeep } from '@tanstack/react-query';

export interface PageRows<P, R> {
  idOf: (row: R) => string;
  /** The page's own array of rows (as the service sent it), or null for a page of another form. */
  rowsOf: (page: P) => readonly R[] | null;
  /** The page's fields besides its rows, compared and shared as a whole; null when it has none. */
  restOf: (page: P) => object | null;
  /** A page of `rows` with the fields `rest` (restOf's answer, or null). */
  join: (rest: object | null, rows: R[]) => P;
}

interface Paged<P> {
  pages: P[];
  pageParams: unknown[];
}

const isPaged = <P>(d: unknown): d is Paged<P> => !!d && Array.isArray((d as Paged<P>).pages) && Array.isArray((d as Paged<P>).pageParams);
const isRow = (r: unknown): r is object => !!r && typeof r === 'object';

/** A query's structuralSharing for the pages of `shape`; other data is shared as by default. */
export function sharePagedRows<P, R>(shape: PageRows<P, R>): (old: unknown, next: unknown) => unknown {
  return (old, next) => {
    if (!isPaged<P>(old) || !isPaged<P>(next)) return replaceEqualDeep(old, next);
    // the cached rows by id, made only once a row is not where it was
    let byId: Map<string, R> | null = null;
    const cached = (id: string): R | undefined => {
      if (!byId) {
        byId = new Map();
        for (const page of old.pages) {
          for (const r of (page === undefined ? null : shape.rowsOf(page)) ?? []) {
            if (isRow(r) && !byId.has(shape.idOf(r))) byId.set(shape.idOf(r), r);
          }
        }
      }
      return byId.get(id);
    };

    let same = old.pages.length === next.pages.length;
    const pages = next.pages.map((page, i) => {
      const before = old.pages[i];
      const rows = page === undefined ? null : shape.rowsOf(page);
      const beforeRows = before === undefined ? null : shape.rowsOf(before);
      if (!rows) {
        const shared = replaceEqualDeep(before, page);
        if (shared !== before) same = false;
        return shared;
      }
      let rowsSame = !!beforeRows && rows.length === beforeRows.length;
      const sharedRows = rows.map((r, j) => {
        const here = beforeRows?.[j];
        if (!isRow(r)) {
          if (r !== here) rowsSame = false;
          return r;
        }
        const id = shape.idOf(r);
        const prev = isRow(here) && shape.idOf(here) === id ? here : cached(id);
        const shared = prev === undefined ? r : replaceEqualDeep(prev, r);
        if (shared !== here) rowsSame = false;
        return shared;
      });
      const restBefore = before === undefined ? null : shape.restOf(before);
      const restNext = shape.restOf(page);
      const rest = restNext === null ? null : replaceEqualDeep(restBefore, restNext);
      if (rowsSame && rest === restBefore) return before;
      same = false;
      return shape.join(rest, sharedRows);
    });
    const pageParams = replaceEqualDeep(old.pageParams, next.pageParams);
    if (same && pageParams === old.pageParams) return old;
    return { ...next, pages: same ? old.pages : pages, pageParams };
  };
}
