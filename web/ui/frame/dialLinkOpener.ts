// The dial-link opener's bookkeeping: a counter that rises with every link (so the same link
// opens the dialpad again) and one held link while nobody is signed in.
// Exports: createDialLinkOpener.

export function createDialLinkOpener(open: (link: string, counter: number) => void) {
  let counter = 0;
  let held: string | null = null;
  let signedIn = false;

  const openNow = (link: string) => {
    counter += 1;
    open(link, counter);
  };

  return {
    /** Refreshed on every render of the root layout. */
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
    setOpen(next: (link: string, counter: number) => void): void {
      open = next;
    },
  };
}
