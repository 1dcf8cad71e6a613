// The dial-link opener's bookkeeping: a counter that rises with every link (so the same link
// opens the dialpad again) and one held link while nobody is signed in. The session gate takes
// the held link when it redirects a fresh sign-in, so the link's dialpad replaces the redirect
// instead of being replaced by it.

export interface DialLinkOpening {
  link: string;
  counter: number;
}

export function createDialLinkOpener(open: (link: string, counter: number) => void) {
  let counter = 0;
  let held: string | null = null;
  let signedIn = false;

  const next = (link: string): DialLinkOpening => {
    counter += 1;
    return { link, counter };
  };
  const openNow = (link: string) => {
    const o = next(link);
    open(o.link, o.counter);
  };

  return {
    /** Signed in and on the tab frame (or a full-screen route): links open at once. */
    setSignedIn(value: boolean): void {
      signedIn = value;
      if (signedIn && held !== null) {
        const link = held;
        held = null;
        openNow(link);
      }
    },
    onLink(link: string): void {
      if (signedIn) openNow(link);
      else held = link;
    },
    /** Empties the held slot; the caller opens the link itself. */
    takeHeld(): DialLinkOpening | null {
      if (held === null) return null;
      const link = held;
      held = null;
      return next(link);
    },
    setOpen(nextOpen: (link: string, counter: number) => void): void {
      open = nextOpen;
    },
  };
}

/** The page's one opener: its counter and held link reset only with a page reload. */
export const frameDialLinks = createDialLinkOpener(() => undefined);
