// The SIP boot identity lets a mobile build register before the session has
// restored. Its storage is switched off in this build: nothing is kept.
export const SIP_BOOT_IDENTITY_KEY = 'orvik_sip_boot_identity_v1';

export interface SipBootIdentity {
  v: 1;
  userId: string;
  organizationId: string | null;
  extensionId: string | null;
  extensionNumber: string | null;
  vorn: boolean;
}

const idText = (value: unknown): string | null => (typeof value === 'string' && value.length <= 128 ? value : null);

export function parseSipBootIdentity(raw: unknown): SipBootIdentity | null {
  let value = raw;
  if (typeof raw === 'string') {
    try {
      value = JSON.parse(raw);
    } catch {
      return null;
    }
  }
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const userId = idText(v.userId);
  if (v.v !== 1 || !userId) return null;
  return {
    v: 1,
    userId,
    organizationId: idText(v.organizationId),
    extensionId: idText(v.extensionId),
    extensionNumber: idText(v.extensionNumber),
    vorn: v.vorn === true,
  };
}

export function sipBootIdentityFromUser(
  user: { id?: unknown; organizationId?: unknown; extensionId?: unknown; extensionNumber?: unknown } | null,
  hasVorn: boolean,
): SipBootIdentity | null {
  if (!user) return null;
  const asText = (x: unknown) => (x == null ? null : String(x));
  return parseSipBootIdentity({
    v: 1,
    userId: asText(user.id),
    organizationId: asText(user.organizationId),
    extensionId: asText(user.extensionId),
    extensionNumber: asText(user.extensionNumber),
    vorn: hasVorn,
  });
}

export function sipBootIdentityMatchesToken(
  identity: SipBootIdentity,
  claims: { sub: string | null; orgId: string | null } | null,
): boolean {
  if (!claims) return false;
  return claims.sub === identity.userId && (claims.orgId == null || claims.orgId === identity.organizationId);
}

export async function saveSipBootIdentity(_identity: SipBootIdentity | null): Promise<void> {}
export async function clearSipBootIdentity(): Promise<void> {}
export async function readSipBootIdentity(): Promise<SipBootIdentity | null> {
  return null;
}

export interface SipAuthInputs<U> {
  user: U | null;
  isAuthenticated: boolean;
  isSwitchingOrg: boolean;
  hasProduct: (product: string) => boolean;
  sipBootIdentity: SipBootIdentity | null;
}

export function resolveSipAuthInputs<U>(inputs: SipAuthInputs<U>): {
  user: U | { id: string; organizationId: string | null; extensionId: string | null; extensionNumber: string | null } | null;
  isAuthenticated: boolean;
  hasProduct: (product: string) => boolean;
} {
  const { user, isAuthenticated, isSwitchingOrg, hasProduct, sipBootIdentity } = inputs;
  if (!user && !isSwitchingOrg && sipBootIdentity) {
    return {
      user: {
        id: sipBootIdentity.userId,
        organizationId: sipBootIdentity.organizationId,
        extensionId: sipBootIdentity.extensionId,
        extensionNumber: sipBootIdentity.extensionNumber,
      },
      isAuthenticated: true,
      hasProduct: (product: string) => product === 'vorn' && sipBootIdentity.vorn,
    };
  }
  return { user, isAuthenticated, hasProduct };
}
