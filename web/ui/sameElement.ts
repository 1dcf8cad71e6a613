// Whether two React elements draw the same: the same type and key, and props equal one by one, as
// React.memo compares them. A list cell is skipped with its box when its row's element is the same
// as last time, so a change of one row does not draw every cell of the window again.
import { isValidElement, type ReactNode } from 'react';

export function sameElement(a: ReactNode, b: ReactNode): boolean {
  if (Object.is(a, b)) return true;
  if (!isValidElement(a) || !isValidElement(b) || a.type !== b.type || a.key !== b.key) return false;
  const pa = a.props as Record<string, unknown>;
  const pb = b.props as Record<string, unknown>;
  const keys = Object.keys(pa);
  if (keys.length !== Object.keys(pb).length) return false;
  for (const k of keys) if (!Object.prototype.hasOwnProperty.call(pb, k) || !Object.is(pa[k], pb[k])) return false;
  return true;
}
