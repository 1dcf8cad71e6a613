import {
  canReceive,
  NOTIFICATION_TYPE_LIST,
  NOTIFICATION_TYPES,
  pushSwitchOperable,
  pushSwitchValue,
  recomputeEffective,
  setOverrideCell,
  visibleNotificationTypes,
  type PrefCell,
} from './notificationPrefs';

describe('canReceive (the audience table)', () => {
  const member = { canAccessBilling: false };
  const biller = { canAccessBilling: true };
  it.each<[string, string | undefined, { canAccessBilling: boolean; canManageTenDlc?: boolean }, boolean]>([
    ['self', 'member', member, true],
    ['org_all_active', 'member', member, true],
    ['org_owners', 'owner', member, true],
    ['org_owners', 'super', member, true],
    ['org_owners', 'admin', member, false],
    ['org_owners', undefined, member, false],
    ['org_billing', 'owner', member, true],
    ['org_billing', 'member', biller, true],
    ['org_billing', 'admin', member, false],
    ['org_tendlc_managers', 'member', member, true],
    ['org_tendlc_managers', 'member', { ...member, canManageTenDlc: true }, true],
    ['org_tendlc_managers', 'owner', { ...member, canManageTenDlc: false }, false],
    ['something_new', 'member', member, true],
  ])('%s for %s %j → %p', (audience, role, context, ok) => {
    expect(canReceive(audience, role, context)).toBe(ok);
  });
});

describe('visibleNotificationTypes', () => {
  const shown = (user: Parameters<typeof visibleNotificationTypes>[0], eligibility = {}) => visibleNotificationTypes(user, eligibility);
  const member = { role: 'member', orgPermissions: [] as string[] };

  it('lists nothing without a user', () => {
    expect(shown(null)).toEqual([]);
  });

  it('keeps catalogue order and never lists sales', () => {
    const list = shown({ role: 'owner' });
    expect(list).toEqual(NOTIFICATION_TYPE_LIST.filter((t) => NOTIFICATION_TYPES[t].category !== 'sales'));
    expect(list[0]).toBe('plorn.inbound_1to1');
  });

  it.each<[string, Parameters<typeof visibleNotificationTypes>[0], object, string, boolean]>([
    ['a member sees no billing type', member, {}, 'billing.invoice_paid', false],
    ['a member does not see STOP replies', member, {}, 'plorn.opt_out', false],
    ['access_billing shows billing types', { ...member, orgPermissions: ['access_billing'] }, {}, 'billing.invoice_paid', true],
    [
      'access_billing does not show owner-only billing types',
      { ...member, orgPermissions: ['access_billing'] },
      {},
      'billing.port_in_failed',
      false,
    ],
    ['missing permissions count as none', { role: 'member' }, {}, 'billing.card_expiring', false],
    ['an owner sees STOP replies', { role: 'owner' }, {}, 'plorn.opt_out', true],
    ['10DLC without eligibility flag', member, {}, 'plorn.tendlc_status_change', true],
    ['10DLC with eligibility false', member, { canManageTenDlc: false }, 'plorn.tendlc_status_change', false],
    ['10DLC with eligibility true', member, { canManageTenDlc: true }, 'plorn.tendlc_status_change', true],
  ])('%s', (_name, user, eligibility, type, visible) => {
    expect(shown(user, eligibility).includes(type)).toBe(visible);
  });
});

describe('override map', () => {
  const earlier = { 'vorn.fax_sent': { channels: { orvik_push: false } }, 'plorn.mention': { enabled: false, channels: { email: true } } };

  it('setOverrideCell keeps the rest of the cell and every other override', () => {
    expect(setOverrideCell(earlier, 'plorn.mention', 'orvik_push', true)).toEqual({
      'vorn.fax_sent': { channels: { orvik_push: false } },
      'plorn.mention': { enabled: false, channels: { email: true, orvik_push: true } },
    });
    expect(setOverrideCell(earlier, 'plorn.mention', 'enabled', true)['plorn.mention']).toEqual({
      enabled: true,
      channels: { email: true },
    });
    expect(earlier['plorn.mention']).toEqual({ enabled: false, channels: { email: true } });
  });

  const cell = (enabled: boolean, push: boolean): PrefCell => ({ enabled, channels: { qv_desktop: true, orvik_push: push, email: true } });

  it.each<[string, PrefCell | undefined, boolean]>([
    ['on and pushed', cell(true, true), true],
    ['type off, push on', cell(false, true), false],
    ['type on, push off', cell(true, false), false],
    ['unknown', undefined, false],
  ])('pushSwitchValue: %s', (_name, c, on) => {
    expect(pushSwitchValue(c)).toBe(on);
  });

  it.each<[string, PrefCell | undefined, boolean]>([
    ['a type that is on', cell(true, false), true],
    ['a type that is off, push on or not', cell(false, true), false],
    ['a type the service did not resolve', undefined, false],
  ])('pushSwitchOperable: %s → %p', (_name, c, operable) => {
    expect(pushSwitchOperable(c)).toBe(operable);
  });

  it('recomputeEffective applies overridden fields and keeps the others', () => {
    const effective = { 'plorn.mention': cell(true, false), 'vorn.fax_sent': cell(true, true), 'vorn.missed_call': cell(false, false) };
    const next = recomputeEffective(
      effective,
      setOverrideCell({ 'vorn.missed_call': { channels: { orvik_push: true } } }, 'plorn.mention', 'orvik_push', true),
    );
    expect(next['plorn.mention']).toEqual(cell(true, true));
    expect(next['vorn.fax_sent']).toBe(effective['vorn.fax_sent']);
    expect(pushSwitchValue(next['plorn.mention'])).toBe(true);
    // a type that is off shows off even with its push channel set on
    expect(next['vorn.missed_call']).toEqual(cell(false, true));
    expect(pushSwitchValue(next['vorn.missed_call'])).toBe(false);
  });
});
