// The conversation on screen, read by the root layout to hold back notifications for it.
let active: string | null = null;

export function setActiveConversation(id: string | null): void {
  active = id;
}

export function getActiveConversation(): string | null {
  return active;
}
