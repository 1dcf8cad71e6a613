// Why a call reached this user (direct, transferred, from a queue or ring group, forwarded), read from the
// service's call-context headers, and the line that describes it on the call screen.
import type { HeaderReader } from './sipAnswers';
import { formatTransferredBy } from './callRecordLabels';
import type { CallContext } from './types';

export const CALL_CONTEXT_VERSION = '1';
export const CALL_CONTEXT_HEADERS = {
  version: { header: 'X-KV-Ctx-V', pattern: /^1$/ },
  context: { header: 'X-KV-Call-Context', pattern: /^(?:direct|transfer|queue|ringgroup|forward)$/ },
  transferredBy: { header: 'X-KV-Transferred-By', pattern: /^\d{1,8}$/ },
  queue: { header: 'X-KV-Queue', pattern: /^\d{1,10}$/ },
  originalDid: { header: 'X-KV-Original-DID', pattern: /^\+\d{8,15}$/ },
} as const;

function readContextHeader(request: HeaderReader, key: keyof typeof CALL_CONTEXT_HEADERS): string | undefined {
  const { header, pattern } = CALL_CONTEXT_HEADERS[key];
  try {
    if (typeof request.getHeaders === 'function') {
      const all = request.getHeaders(header);
      if (Array.isArray(all) && all.length > 1) return undefined;
    }
    const value = typeof request.getHeader === 'function' ? request.getHeader(header) : undefined;
    if (typeof value !== 'string' || !pattern.test(value)) return undefined;
    return value;
  } catch {
    return undefined;
  }
}

export function parseCallContext(request: unknown): CallContext | null {
  if (!request || typeof request !== 'object') return null;
  const r = request as HeaderReader;
  if (!readContextHeader(r, 'version')) return null;
  const context = readContextHeader(r, 'context') as CallContext['context'] | undefined;
  if (!context) return null;
  const out: CallContext = { context };
  if (context === 'transfer') {
    const t = readContextHeader(r, 'transferredBy');
    if (t) out.transferredBy = t;
  }
  if (context === 'queue') {
    const q = readContextHeader(r, 'queue');
    if (q) out.queue = q;
  }
  const did = readContextHeader(r, 'originalDid');
  if (did) out.originalDid = did;
  return out;
}

export function callContextFromSession(session: unknown): CallContext | null {
  try {
    return parseCallContext((session as { request?: unknown } | null)?.request);
  } catch {
    return null;
  }
}

function lookupName(fn: ((v: string) => unknown) | undefined, v: string): string | null {
  if (!fn) return null;
  try {
    const r = fn(v);
    return typeof r === 'string' && r.trim() ? r.trim() : null;
  } catch {
    return null;
  }
}

export function describeCallContext(
  context: CallContext | null | undefined,
  lookups: { extensionName?: (ext: string) => unknown; queueName?: (q: string) => unknown } = {},
): string | null {
  if (!context) return null;
  switch (context.context) {
    case 'transfer': {
      const ext = context.transferredBy;
      if (!ext || !/^\d{1,8}$/.test(ext)) return null;
      return formatTransferredBy({ transferredByExtension: ext, transferredByName: lookupName(lookups.extensionName, ext) });
    }
    case 'queue': {
      const q = context.queue;
      const name = q && /^\d{1,10}$/.test(q) ? lookupName(lookups.queueName, q) : null;
      return name ? `${name} queue` : 'Queue call';
    }
    case 'ringgroup':
      return 'Ring group call';
    case 'forward':
      return 'Forwarded call';
    default:
      return null;
  }
}
