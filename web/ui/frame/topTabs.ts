// The look of the swipeable top tabs under a tab's header (Calls, Messages).
import type { Palette } from '../tokens';
import { brand, typography } from '../tokens';

export function topTabScreenOptions(c: Palette) {
  return {
    lazy: true,
    swipeEnabled: true,
    tabBarStyle: { backgroundColor: c.bg.page, elevation: 0, shadowOpacity: 0, borderBottomWidth: 0 },
    tabBarIndicatorStyle: { backgroundColor: brand.coral, height: 2 },
    tabBarActiveTintColor: brand.coral,
    tabBarInactiveTintColor: c.text.helper,
    tabBarLabelStyle: { fontSize: typography.size.sm, fontFamily: typography.family.medium, textTransform: 'none' as const },
    tabBarPressColor: c.bg.elevated,
  };
}
