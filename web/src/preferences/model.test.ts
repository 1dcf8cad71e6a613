import {
  applyAccountScope,
  DEFAULT_PREFERENCES,
  LEGACY_SCOPE_KEY,
  Preferences,
  stripRetiredPreferenceKeys,
  wipeAccountScopedData,
} from './model';

const doc = (over: Partial<Preferences> = {}): Preferences => ({ ...DEFAULT_PREFERENCES, ...over }) as Preferences;
const A = 'userA:org_acme';
const B = 'userB:org_acme';

describe('applyAccountScope', () => {
  it('the first scope adopts an unscoped document (an upgrading user keeps favourites and DND)', () => {
    const out = applyAccountScope(doc({ favorites: ['1001'], doNotDisturb: true }), A);
    expect(out).toMatchObject({ favorites: ['1001'], doNotDisturb: true, accountScopeKey: A });
  });

  it('a null scope parks an unscoped document as the legacy slice, which the next user inherits', () => {
    const parked = applyAccountScope(doc({ favorites: ['1001'], blockedRemoteNumbers: ['5551234567'], hapticDialpad: false }), null);
    expect(parked).toMatchObject({ favorites: [], blockedRemoteNumbers: [], accountScopeKey: null, hapticDialpad: false });
    expect(parked.accountScopes?.[LEGACY_SCOPE_KEY]).toMatchObject({ favorites: ['1001'] });
    const b = applyAccountScope(parked, B);
    expect(b).toMatchObject({ favorites: ['1001'], blockedRemoteNumbers: ['5551234567'], accountScopeKey: B });
    expect(b.accountScopes?.[LEGACY_SCOPE_KEY]).toBeUndefined();
  });

  it('switching accounts parks the old slice and restores it later', () => {
    let d = applyAccountScope(doc({ favorites: ['1001'] }), A);
    d = applyAccountScope(d, null);
    expect(d.favorites).toEqual([]);
    d = applyAccountScope(d, B);
    expect(d.favorites).toEqual([]);
    d = { ...d, favorites: ['2002'] };
    d = applyAccountScope(d, A);
    expect(d.favorites).toEqual(['1001']);
    d = applyAccountScope(d, B);
    expect(d.favorites).toEqual(['2002']);
  });

  it('the same scope leaves the document untouched', () => {
    const d = applyAccountScope(doc(), A);
    expect(applyAccountScope(d, A)).toBe(d);
  });

  it('a wipe drops every slice, so a returning account starts from defaults', () => {
    let d = applyAccountScope(doc({ favorites: ['1001'] }), A);
    d = applyAccountScope(d, B);
    d = wipeAccountScopedData(d);
    expect(d).toMatchObject({ accountScopeKey: null, accountScopes: {}, favorites: [] });
    expect(applyAccountScope(d, A).favorites).toEqual([]);
  });
});

describe('stripRetiredPreferenceKeys', () => {
  it.each([
    [{ backgroundConnection: true, toneDialpad: true }, { toneDialpad: true }, true],
    [{ toneDialpad: true }, { toneDialpad: true }, false],
    ['text', {}, false],
    [null, {}, false],
  ])('%p → %p (stripped %p)', (input, cleaned, stripped) => {
    expect(stripRetiredPreferenceKeys(input)).toEqual({ cleaned, stripped });
  });
});
