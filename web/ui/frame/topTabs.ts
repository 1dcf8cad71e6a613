// The look of the swipeable top tabs under a tab's header (Calls, Messages).
import type { Palette } from '../tokens';
import { inkFor } from '../ink';
import { typography } from '../tokens';

export function topTabScreenOptions(c: Palette) {
  // the brand coral, in the shade that reads on this appearance's page
  const accent = inkFor(c).accent;
  return {
    lazy: true,
    swipeEnabled: true,
    tabBarStyle: { backgroundColor: c.bg.page, elevation: 0, shadowOpacity: 0, borderBottomWidth: 0 },
    tabBarIndicatorStyle: { backgroundColor: accent, height: 2 },
    tabBarActiveTintColor: accent,
    tabBarInactiveTintColor: c.text.helper,
    tabBarLabelStyle: { fontSize: typography.size.sm, fontFamily: typography.family.medium, textTransform: 'none' as const },
    tabBarPressColor: c.bg.elevated,
  };
}
