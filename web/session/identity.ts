import { getToken } from './tokenStorage';

export interface SessionIdentity {
  userId: string | null;
  orgId: string | null;
}

const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

function base64UrlBytes(part: string): Uint8Array | null {
  const out: number[] = [];
  let acc = 0;
  let bits = 0;
  for (const raw of part) {
    const ch = raw === '-' ? '+' : raw === '_' ? '/' : raw;
    if (ch === '=') break;
    const idx = B64.indexOf(ch);
    if (idx < 0) return null;
    acc = (acc << 6) | idx;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push((acc >> bits) & 0xff);
    }
  }
  return Uint8Array.from(out);
}

export function jwtIdentityClaims(token: unknown): { sub: string | null; orgId: string | null } | null {
  if (typeof token !== 'string') return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  const bytes = base64UrlBytes(parts[1]);
  if (!bytes) return null;
  let claims: unknown;
  try {
    // percent-decoding rejects malformed UTF-8, like a fatal TextDecoder
    const utf8 = decodeURIComponent(Array.from(bytes, (b) => `%${b.toString(16).padStart(2, '0')}`).join(''));
    claims = JSON.parse(utf8);
  } catch {
    return null;
  }
  if (!claims || typeof claims !== 'object') return null;
  const { sub, orgId } = claims as { sub?: unknown; orgId?: unknown };
  return { sub: typeof sub === 'string' ? sub : null, orgId: typeof orgId === 'string' ? orgId : null };
}

export async function readSessionIdentity(): Promise<SessionIdentity | null> {
  try {
    const claims = jwtIdentityClaims(await getToken());
    return claims ? { userId: claims.sub, orgId: claims.orgId } : null;
  } catch {
    return null;
  }
}

export type PushIdentityVerdict = 'ok' | 'wrong-recipient' | 'other-org';

const filled = (v: unknown): v is string => typeof v === 'string' && v.length > 0;

export function pushIdentityVerdict(
  payload: { recipientUserId?: unknown; organizationId?: unknown } | null | undefined,
  identity: SessionIdentity | null | undefined,
): PushIdentityVerdict {
  if (!payload || !identity) return 'ok';
  if (filled(payload.recipientUserId) && filled(identity.userId) && payload.recipientUserId !== identity.userId) {
    return 'wrong-recipient';
  }
  if (filled(payload.organizationId) && filled(identity.orgId) && payload.organizationId !== identity.orgId) {
    return 'other-org';
  }
  return 'ok';
}

export async function pushIdentityVerdictNow(
  payload: { recipientUserId?: unknown; organizationId?: unknown } | null | undefined,
): Promise<PushIdentityVerdict> {
  return pushIdentityVerdict(payload, await readSessionIdentity());
}
