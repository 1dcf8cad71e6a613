// The Inter Tight faces the type scale uses, keyed by the family names in tokens.ts. Each face is
// imported from its own entry: the package's index requires all eighteen faces, and the export
// would carry every one of them.
import { InterTight_300Light } from '@expo-google-fonts/inter-tight/300Light';
import { InterTight_400Regular } from '@expo-google-fonts/inter-tight/400Regular';
import { InterTight_500Medium } from '@expo-google-fonts/inter-tight/500Medium';
import { InterTight_600SemiBold } from '@expo-google-fonts/inter-tight/600SemiBold';
import { InterTight_700Bold } from '@expo-google-fonts/inter-tight/700Bold';

import { typography } from './tokens';

type FamilyName = (typeof typography.family)[keyof typeof typography.family];

export const fontFaces: Record<FamilyName, number> = {
  InterTight_300Light,
  InterTight_400Regular,
  InterTight_500Medium,
  InterTight_600SemiBold,
  InterTight_700Bold,
};
