// The Inter Tight faces the type scale uses, keyed by the family names in tokens.ts. They are
// WOFF2 subsets made by tools/subset-fonts.sh (Latin with its extensions, punctuation, symbols;
// other scripts fall back per glyph to the system font), a twelfth of the package's TTFs.
import { typography } from './tokens';

type FamilyName = (typeof typography.family)[keyof typeof typography.family];

export const fontFaces: Record<FamilyName, number> = {
  InterTight_300Light: require('../assets/fonts/InterTight_300Light.woff2'),
  InterTight_400Regular: require('../assets/fonts/InterTight_400Regular.woff2'),
  InterTight_500Medium: require('../assets/fonts/InterTight_500Medium.woff2'),
  InterTight_600SemiBold: require('../assets/fonts/InterTight_600SemiBold.woff2'),
  InterTight_700Bold: require('../assets/fonts/InterTight_700Bold.woff2'),
};
