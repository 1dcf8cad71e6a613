// The conversation's row flags and the inbox's tags, re-read whenever the cache changes.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';

import type { Conversation } from '../../types';
import { cachedRows, rowSignature } from './derived';

export function useCachedRowState(id: string): { signature: string; rows: Conversation[] } {
  const qc = useQueryClient();
  const read = () => {
    const rows = cachedRows(qc);
    return { signature: rowSignature(rows, id), rows, key: `${rowSignature(rows, id)}|${JSON.stringify(rows.map((r) => r.tags))}` };
  };
  const [state, setState] = useState(read);
  useEffect(() => {
    const update = () =>
      setState((prev) => {
        const next = read();
        return next.key === prev.key ? prev : next;
      });
    update();
    return qc.getQueryCache().subscribe(update);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [qc, id]);
  return state;
}
