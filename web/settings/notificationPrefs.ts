// Who may receive each notification type, which types the screen lists, and how a change to one
// cell becomes the user's override map.
import { NOTIFICATION_TYPE_LIST, NOTIFICATION_TYPES, type NotificationAudience } from './notificationCatalogue';

export * from './notificationCatalogue';

export type PrefChannel = 'qv_desktop' | 'orvik_push' | 'email';
export interface PrefCell {
  enabled: boolean;
  channels: Record<PrefChannel, boolean>;
}
export interface PartialPrefCell {
  enabled?: boolean;
  channels?: Partial<Record<PrefChannel, boolean>>;
}
export type OverrideMap = Record<string, PartialPrefCell>;

export interface EffectivePrefs {
  effective: Record<string, PrefCell>;
  userOverride: OverrideMap;
  orgDefaults: OverrideMap;
  eligibility?: { canManageTenDlc?: boolean };
}

export interface AudienceContext {
  canAccessBilling: boolean;
  canManageTenDlc?: boolean;
}

export const isOwnerRole = (role: string | null | undefined): boolean => role === 'owner' || role === 'super';

export function canReceive(audience: NotificationAudience, role: string | null | undefined, context: AudienceContext): boolean {
  switch (audience) {
    case 'org_owners':
      return isOwnerRole(role);
    case 'org_billing':
      return isOwnerRole(role) || context.canAccessBilling;
    case 'org_tendlc_managers':
      return typeof context.canManageTenDlc === 'boolean' ? context.canManageTenDlc : true;
    default:
      return true;
  }
}

export function visibleNotificationTypes(
  user: { role?: string | null; orgPermissions?: string[] | null } | null | undefined,
  eligibility: { canManageTenDlc?: unknown } | null | undefined,
): string[] {
  if (!user) return [];
  const context: AudienceContext = {
    canAccessBilling: Array.isArray(user.orgPermissions) && user.orgPermissions.includes('access_billing'),
    canManageTenDlc: typeof eligibility?.canManageTenDlc === 'boolean' ? eligibility.canManageTenDlc : undefined,
  };
  return NOTIFICATION_TYPE_LIST.filter((type) => {
    const info = NOTIFICATION_TYPES[type];
    return info.category !== 'sales' && canReceive(info.audience, user.role, context);
  });
}

/** A copy of the map with one field of one type's cell set; the rest of the cell and map kept. */
export function setOverrideCell(
  overrides: OverrideMap | null | undefined,
  type: string,
  field: 'enabled' | PrefChannel,
  value: boolean,
): OverrideMap {
  const map = { ...(overrides ?? {}) };
  const cell = map[type] ?? {};
  map[type] = field === 'enabled' ? { ...cell, enabled: value } : { ...cell, channels: { ...cell.channels, [field]: value } };
  return map;
}

export const pushSwitchValue = (cell: PrefCell | undefined): boolean => !!cell?.enabled && !!cell.channels?.orvik_push;

/**
 * Whether the push switch of a type does anything: the screen writes only the push channel, and a
 * type whose effective cell is off stays off whatever that channel says (e-mail and desktop too).
 */
export const pushSwitchOperable = (cell: PrefCell | undefined): boolean => cell?.enabled === true;

/** The effective map as it will read once the overrides are applied (the service then has the last word). */
export function recomputeEffective(effective: Record<string, PrefCell>, overrides: OverrideMap): Record<string, PrefCell> {
  const out: Record<string, PrefCell> = { ...effective };
  for (const [type, old] of Object.entries(effective)) {
    const o = overrides[type];
    if (!o) continue;
    const channels = { ...old.channels };
    for (const ch of Object.keys(channels) as PrefChannel[]) channels[ch] = o.channels?.[ch] ?? old.channels[ch];
    out[type] = { enabled: o.enabled ?? old.enabled, channels };
  }
  return out;
}
