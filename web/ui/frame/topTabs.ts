// The swipeable top tabs under a tab's header (Calls, Messages): their navigator and their look.
import { createMaterialTopTabNavigator } from '@react-navigation/material-top-tabs';
import { withLayoutContext } from 'expo-router';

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

const makeTopTabs = () => withLayoutContext(createMaterialTopTabNavigator().Navigator);
let topTabs: ReturnType<typeof makeTopTabs> | undefined;

// Made at a layout's first render: the router reads every layout module before the first screen, and
// the navigator brings its tab library with it, which a signed-out start never shows.
export function topTabsNavigator(): ReturnType<typeof makeTopTabs> {
  topTabs ??= makeTopTabs();
  return topTabs;
}
