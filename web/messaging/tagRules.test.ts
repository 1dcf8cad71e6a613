import { addTag, contactInitials, eventIcon, tagsChanged, visibleSuggestions } from './tagRules';

describe('tag editing', () => {
  it.each([
    ['adds a trimmed tag', ['a'], '  vip ', { tags: ['a', 'vip'], cleared: true, limit: false }],
    ['a case-only duplicate adds nothing but clears', ['VIP'], 'vip', { tags: ['VIP'], cleared: true, limit: false }],
    ['blank adds nothing', ['a'], '   ', { tags: ['a'], cleared: false, limit: false }],
    [
      'an eleventh tag is refused',
      Array.from({ length: 10 }, (_, i) => `t${i}`),
      'new',
      { tags: Array.from({ length: 10 }, (_, i) => `t${i}`), cleared: false, limit: true },
    ],
    ['a 60-character tag keeps its first 50', [], 'x'.repeat(60), { tags: ['x'.repeat(50)], cleared: true, limit: false }],
    ['the cut never splits an emoji', [], `${'x'.repeat(49)}😀😀`, { tags: [`${'x'.repeat(49)}😀`], cleared: true, limit: false }],
  ])('%s', (_n, tags, text, expected) => {
    expect(addTag(tags, text)).toEqual(expected);
  });

  it('removing and re-adding the last tag is no change', () => {
    expect(tagsChanged(['a', 'b'], ['a', 'b'])).toBe(false);
    expect(tagsChanged(['b', 'a'], ['a', 'b'])).toBe(true);
    expect(tagsChanged(['a'], ['a', 'b'])).toBe(true);
  });

  it('suggests unused tags that contain the typed text, at most 12', () => {
    expect(visibleSuggestions(['VIP', 'billing', 'Bill later'], ['vip'], 'bil')).toEqual(['billing', 'Bill later']);
    expect(
      visibleSuggestions(
        Array.from({ length: 20 }, (_, i) => `t${i}`),
        [],
        '',
      ),
    ).toHaveLength(12);
  });

  it.each([
    ['undelivered', 'undelivered'],
    ['DELIVERED', 'delivered'],
    ['read', 'delivered'],
    ['sent', 'sent'],
    ['carrier_error', 'failed'],
    ['queued', 'pending'],
  ])('event %s shows %s', (type, icon) => {
    expect(eventIcon(type)).toBe(icon);
  });

  it.each([
    ['Maria Lopez', '+15125550123', 'ML'],
    ['', '+15125550123', '23'],
    ['', null, '??'],
    ['cher', null, 'CH'],
  ])('contact initials of %j', (name, phone, initials) => {
    expect(contactInitials(name, phone)).toBe(initials);
  });
});
