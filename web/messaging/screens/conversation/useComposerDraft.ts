// The conversation composer's text, and whether it is a text a failed send gave back, untouched
// since: once the user resends that message from its bubble and it goes through, the composer lets
// the text go, so it is not one press away from a second copy.
import { useCallback, useState } from 'react';

interface Draft {
  text: string;
  /** The idempotency key of the failed send whose text the composer holds untouched, or null. */
  givenBackFor: string | null;
}

const EMPTY: Draft = { text: '', givenBackFor: null };

export function useComposerDraft() {
  const [draft, setDraft] = useState<Draft>(EMPTY);

  /** The user's own typing: the text is theirs from now on. */
  const change = useCallback((text: string) => setDraft({ text, givenBackFor: null }), []);

  /** Sent: the composer empties. */
  const clear = useCallback(() => setDraft(EMPTY), []);

  /** A failed send's text comes back, only into an empty composer, never over newer typing. */
  const giveBack = useCallback(
    (text: string, sendKey: string) => setDraft((d) => (d.text.trim() ? d : { text, givenBackFor: sendKey })),
    [],
  );

  /** The failed send with this key went through on a retry: its given-back text goes, if untouched. */
  const resent = useCallback(
    (sendKey: string | undefined) => setDraft((d) => (sendKey !== undefined && d.givenBackFor === sendKey ? EMPTY : d)),
    [],
  );

  return { text: draft.text, change, clear, giveBack, resent };
}
