// The conversation's row flags and the inbox's tags, re-read whenever a conversation list's data
// changes (not on every fetch and observer event of the whole cache: a big inbox holds thousands of rows).
import { type QueryClient, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';

import { smsKeys } from '../../queries/keys';
import type { Conversation } from '../../types';
import { cachedRows, rowSignature } from './derived';

const isList = (key: readonly unknown[]) => key[0] === smsKeys.lists[0] && key[1] === smsKeys.lists[1];

function readRowState(qc: QueryClient, id: string) {
  const rows = cachedRows(qc);
  const tags = new Set<string>();
  for (const r of rows) for (const t of Array.isArray(r.tags) ? r.tags : []) tags.add(t);
  const own = rows.find((r) => r.id === id)?.tags;
  return {
    signature: rowSignature(rows, id),
    rows,
    key: `${rowSignature(rows, id)}|${JSON.stringify(own ?? null)}|${[...tags].join('\n')}`,
  };
}

export function useCachedRowState(id: string): { signature: string; rows: Conversation[] } {
  const qc = useQueryClient();
  const [state, setState] = useState(() => readRowState(qc, id));
  useEffect(() => {
    const update = () =>
      setState((prev) => {
        const next = readRowState(qc, id);
        return next.key === prev.key ? prev : next;
      });
    update();
    return qc.getQueryCache().subscribe((e) => {
      if (!isList(e.query.queryKey)) return;
      if (e.type === 'added' || e.type === 'removed' || (e.type === 'updated' && e.action.type === 'success')) update();
    });
  }, [qc, id]);
  return state;
}
