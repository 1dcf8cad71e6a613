import { avatarRefusal, buildProfileUpdate, digitsOnly, profileChanged, type ProfileFields } from './profileEdit';

const f = (firstName: string, lastName: string, phone: string): ProfileFields => ({ firstName, lastName, phone });

describe('profile update body', () => {
  it.each([
    [
      'clearing a last name sends null; unchanged fields go too',
      f('Alice', 'Adams', '5125550100'),
      f(' Alice ', '', '5125550100'),
      { firstName: 'Alice', lastName: null, phone: '5125550100' },
    ],
    [
      'an empty phone that was empty is left out',
      f('Alice', 'Adams', ''),
      f('Alice', 'Adams', ''),
      { firstName: 'Alice', lastName: 'Adams' },
    ],
    ['nothing known and nothing typed gives an empty body', f('', '', ''), f('  ', '', ''), {}],
    ['a new value is trimmed', f('', '', ''), f('  Al ', '', '512'), { firstName: 'Al', phone: '512' }],
  ])('%s', (_n, initial, edited, body) => {
    expect(buildProfileUpdate(initial, edited)).toEqual(body);
  });

  it('counts only trimmed differences as a change', () => {
    expect(profileChanged(f('Alice', '', ''), f(' Alice  ', '', ''))).toBe(false);
    expect(profileChanged(f('Alice', '', ''), f('Alicia', '', ''))).toBe(true);
    expect(digitsOnly('(512) 555-0100')).toBe('5125550100');
  });
});

describe('avatar refusal before upload', () => {
  it.each([
    ['a JPEG', { mimeType: 'image/jpeg', fileSize: 1000 }, null],
    ['an image/jpg', { mimeType: 'image/jpg' }, null],
    ['a PNG of exactly 5 MiB', { mimeType: 'image/png', fileSize: 5_242_880 }, null],
    ['an image without a type counts as JPEG', { fileSize: 1000 }, null],
    ['a size that is not known', { mimeType: 'image/png' }, null],
    ['a 6 MB PNG', { mimeType: 'image/png', fileSize: 6_000_000 }, 'Image Too Large'],
    ['a HEIC image', { mimeType: 'image/heic', fileSize: 1000 }, 'Unsupported format'],
    ['a GIF', { mimeType: 'image/gif' }, 'Unsupported format'],
    ['an SVG', { mimeType: 'image/svg+xml' }, 'Unsupported format'],
  ])('%s', (_n, picked, title) => {
    expect(avatarRefusal({ uri: 'blob:x', ...picked })?.title ?? null).toBe(title);
  });

  it('reads type and size from the browser file when the picker gave none', () => {
    const big = new File([new Uint8Array(5_242_881)], 'me.png', { type: 'image/png' });
    expect(avatarRefusal({ uri: 'blob:x', file: big })).toEqual({
      title: 'Image Too Large',
      message: 'Please choose an image under 5 MB.',
    });
    const gif = new File([new Uint8Array(10)], 'me.gif', { type: 'image/gif' });
    expect(avatarRefusal({ uri: 'blob:x', file: gif })).toEqual({
      title: 'Unsupported format',
      message: 'Please choose a JPEG or PNG image.',
    });
  });
});
