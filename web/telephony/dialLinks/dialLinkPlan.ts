// What to do with a dial link that reached the dialpad. Emergency codes are only prefilled
// while the line is registered (so pressing call places a real SIP call); otherwise we wait
// briefly for registration and then tell the user to use a phone.
import { isDesktopClass } from '../../desktop/platform';
import { EMERGENCY_DIAL_CODES, normalizeDialedDigits, wasRecentSelfHandoff } from '../calls/dialTarget';
import type { SipStatus } from '../types';
import { dialpadPrefillFromParam, isDialLink } from './dialLink';

export const EMERGENCY_LINK_REGISTER_WAIT_MS = 5000;
export const EMERGENCY_LINK_POLL_MS = 200;

export type DialLinkPlan =
  | { kind: 'prefill'; digits: string }
  | { kind: 'emergency-not-connected'; code: string }
  | { kind: 'ignore'; reason: 'self-handoff-echo' | 'cancelled' };

export function planInboundDialLink(link: string, status: SipStatus, now: number): DialLinkPlan {
  const digits = dialpadPrefillFromParam(link);
  if (!isDialLink(link)) return { kind: 'prefill', digits };
  let code = '';
  try {
    code = normalizeDialedDigits(digits);
  } catch {
    code = '';
  }
  if (!EMERGENCY_DIAL_CODES.includes(code)) return { kind: 'prefill', digits };
  if (status === 'registered') return { kind: 'prefill', digits };
  // The OS handing our own emergency hand-off (tel:911) straight back to us.
  if (isDesktopClass() && wasRecentSelfHandoff(code, now)) return { kind: 'ignore', reason: 'self-handoff-echo' };
  return { kind: 'emergency-not-connected', code };
}

export interface ResolveOptions {
  now?: number;
  waitMs?: number;
  pollMs?: number;
  isCancelled?: () => boolean;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function resolveInboundDialLink(
  link: string,
  readStatus: () => SipStatus,
  options: ResolveOptions = {},
): Promise<DialLinkPlan> {
  const now = options.now ?? Date.now();
  const waitMs = options.waitMs ?? EMERGENCY_LINK_REGISTER_WAIT_MS;
  const pollMs = options.pollMs ?? EMERGENCY_LINK_POLL_MS;
  const first = planInboundDialLink(link, readStatus(), now);
  if (first.kind !== 'emergency-not-connected') return first;
  const started = Date.now();
  while (Date.now() - started < waitMs) {
    await sleep(pollMs);
    if (options.isCancelled?.()) return { kind: 'ignore', reason: 'cancelled' };
    if (readStatus() === 'registered') return planInboundDialLink(link, 'registered', now);
  }
  return planInboundDialLink(link, readStatus(), now);
}
