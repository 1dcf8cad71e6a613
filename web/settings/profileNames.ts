// How the user's name and initials read on the More card and the profile screen.
type Named = { firstName?: unknown; lastName?: unknown; email?: unknown } | null | undefined;

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** First and last name joined by a space, "User" when neither is known. */
export function displayName(user: Named): string {
  return [text(user?.firstName), text(user?.lastName)].filter(Boolean).join(' ') || 'User';
}

/** The More card's initials: first letters of first and last name, "U" when none. */
export function cardInitials(user: Named): string {
  return (text(user?.firstName).charAt(0) + text(user?.lastName).charAt(0)).toUpperCase() || 'U';
}

/** The profile screen's initials: from the names, else the e-mail's first letter, else "?". */
export function profileInitials(user: Named): string {
  const names = (text(user?.firstName).charAt(0) + text(user?.lastName).charAt(0)).toUpperCase();
  return names || text(user?.email).charAt(0).toUpperCase() || '?';
}
