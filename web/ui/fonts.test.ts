import { fontFaces } from './fonts';
import { typography } from './tokens';

describe('font faces', () => {
  const families = Object.values(typography.family);

  it.each(families)('%s is loaded with a face of its own', (family) => {
    expect(fontFaces[family]).toBeDefined();
  });

  it('loads no face the type scale does not name', () => {
    expect(Object.keys(fontFaces).sort()).toEqual([...families].sort());
  });

});
