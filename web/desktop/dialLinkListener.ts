// Front-end half of dial links: takes the pending link from the shell once at start and on every
// "orvik://dial-link" event (the payload is ignored), and hands each link on at most once.
import { isDesktopShell } from './platform';
import { loadCore } from './shell';

export const DIAL_LINK_EVENT = 'orvik://dial-link';
export const TAKE_PENDING_DIAL_LINK = 'take_pending_dial_link';

type Handler = (link: string) => void;

let currentHandler: Handler | null = null;
let heldLink: string | null = null;

export function __resetDialLinkListenerForTests(): void {
  currentHandler = null;
  heldLink = null;
}

export function startDesktopDialLinkListener(onLink: Handler): () => void {
  if (!isDesktopShell()) return () => undefined;

  let stopped = false;
  let unsubscribe: (() => void) | null = null;
  currentHandler = onLink;

  if (heldLink !== null) {
    const link = heldLink;
    heldLink = null;
    queueMicrotask(() => {
      if (stopped) heldLink = link;
      else onLink(link);
    });
  }

  const take = async (invoke: (cmd: string) => Promise<unknown>) => {
    try {
      const link = await invoke(TAKE_PENDING_DIAL_LINK);
      if (typeof link !== 'string' || link === '') return;
      if (!stopped) onLink(link);
      else if (currentHandler) currentHandler(link);
      else heldLink = link;
    } catch {
      // a failed take hands on nothing
    }
  };

  void (async () => {
    try {
      const core = await loadCore();
      const invoke = (cmd: string) => core.invoke(cmd);
      const off = await core.listen(DIAL_LINK_EVENT, () => void take(invoke));
      if (stopped) {
        off();
        return;
      }
      unsubscribe = off;
      await take(invoke);
    } catch {
      // not admitted or bridge gone: the listener hands on nothing
    }
  })();

  return () => {
    stopped = true;
    if (currentHandler === onLink) currentHandler = null;
    if (unsubscribe) {
      try {
        unsubscribe();
      } catch {
        // ignored
      }
      unsubscribe = null;
    }
  };
}
