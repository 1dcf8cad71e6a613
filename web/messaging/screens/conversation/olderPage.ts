// When the conversation asks for its older page: the reader has moved up into the top zone
// (within 0.3 of the visible height), an older page exists and none is loading or being held.
// Only a move upwards in a list on screen counts: the list's own scroll to the newest message,
// content that still fits the view while it renders, or a late report from a list already taken
// off the screen (no size, so at "0") sit at the top without anyone asking for more.
export const TOP_ZONE = 0.3;

export interface OlderPageReading {
  y: number;
  previousY: number;
  viewport: number;
  hasOlder: boolean;
  loadingOlder: boolean;
  held: boolean;
}

export function asksForOlderPage(r: OlderPageReading): boolean {
  return r.hasOlder && !r.loadingOlder && !r.held && r.viewport > 0 && r.y < r.previousY && r.y <= TOP_ZONE * r.viewport;
}
