// The custom bottom tab bar with the registration dot and unread badges.
import type { BottomTabBarProps } from '@react-navigation/bottom-tabs';
import { LayoutDashboard, ListTodo, MessageSquare, MoreHorizontal, PhoneCall } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { buildTabAccessibilityLabel, type SipStatus, useSipSelector } from '../telephony';
import { useFittedFontSize } from '../ui/fitText';
import { useHaptic } from '../ui/hooks';
import { onWhite } from '../ui/ink';
import { useTheme } from '../ui/ThemeProvider';
import type { Palette } from '../ui/tokens';
import { typography } from '../ui/tokens';
import { badgeText, useTabBadgeCounts } from '../ui/frame/tabBadges';

export type TabBarProps = Pick<BottomTabBarProps, 'state' | 'descriptors' | 'navigation'>;

const ICONS: Record<string, React.ComponentType<{ size?: number; color?: string }>> = {
  index: LayoutDashboard,
  calls: PhoneCall,
  messages: MessageSquare,
  tasks: ListTodo,
  more: MoreHorizontal,
};

export function registrationDotColor(status: string, c: Palette): string | null {
  switch (status) {
    case 'registered':
      return c.semantic.success;
    case 'connecting':
      return c.semantic.warning;
    case 'error':
    case 'failed':
      return c.semantic.error;
    default:
      return null;
  }
}

export function TabBadge({
  count,
  color,
  borderColor,
  side,
}: {
  count: number;
  color: string;
  borderColor: string;
  side: 'left' | 'right';
}) {
  const text = badgeText(count);
  if (!text) return null;
  return (
    <View
      accessibilityElementsHidden
      importantForAccessibility="no-hide-descendants"
      aria-hidden
      testID="tab-badge"
      style={[styles.badge, { backgroundColor: color, borderColor }, side === 'left' ? { left: -8 } : { right: -8 }]}
    >
      <Text maxFontSizeMultiplier={1.2} style={styles.badgeText}>
        {text}
      </Text>
    </View>
  );
}

export function TabBar({ state, descriptors, navigation }: TabBarProps) {
  const { colors: c, resolvedScheme } = useTheme();
  const insets = useSafeAreaInsets();
  const haptic = useHaptic();
  const sipStatus: SipStatus = useSipSelector((s) => s.sipStatus);
  const counts = useTabBadgeCounts();
  const navBg = resolvedScheme === 'oled' ? '#000' : c.bg.nav;

  return (
    <View style={[styles.bar, { borderTopColor: c.border.default, backgroundColor: navBg }]}>
      <View accessibilityRole="tablist" style={[styles.row, { paddingBottom: Math.max(insets.bottom, 8) }]}>
        {state.routes.map((route, index) => {
          const { options } = descriptors[route.key];
          const itemStyle = StyleSheet.flatten(options.tabBarItemStyle as object) as { display?: string } | undefined;
          if (itemStyle?.display === 'none') return null;
          const focused = state.index === index;
          const label =
            typeof options.tabBarLabel === 'string' ? options.tabBarLabel : typeof options.title === 'string' ? options.title : route.name;
          const Icon = ICONS[route.name];
          const iconColor = focused ? c.brand.coral : c.text.helper;
          let a11y = options.tabBarAccessibilityLabel ?? label;
          if (route.name === 'calls') {
            a11y = buildTabAccessibilityLabel({ label, missedCalls: counts.missedCalls, voicemails: counts.voicemails, sipStatus });
          } else if (route.name === 'messages') {
            a11y = buildTabAccessibilityLabel({ label, unread: counts.messages });
          }
          const dot = route.name === 'calls' ? registrationDotColor(sipStatus, c) : null;

          const onPress = () => {
            const event = navigation.emit({ type: 'tabPress', target: route.key, canPreventDefault: true });
            if (!focused && !event.defaultPrevented) {
              haptic.ui();
              navigation.navigate(route.name, route.params);
            }
          };
          const onLongPress = () => navigation.emit({ type: 'tabLongPress', target: route.key });

          return (
            <Pressable
              key={route.key}
              testID={`tab-${route.name}`}
              accessibilityRole="tab"
              aria-selected={focused}
              accessibilityLabel={a11y}
              onPress={onPress}
              onLongPress={onLongPress}
              style={({ pressed }) => [styles.tab, { opacity: pressed ? 0.7 : 1 }]}
            >
              <View style={styles.iconBox}>
                {Icon ? <Icon size={22} color={iconColor} /> : null}
                {dot ? (
                  <View
                    testID="registration-dot"
                    accessibilityElementsHidden
                    importantForAccessibility="no-hide-descendants"
                    aria-hidden
                    style={[styles.dot, { backgroundColor: dot }]}
                  />
                ) : null}
                {route.name === 'calls' ? (
                  <TabBadge count={counts.calls} color={onWhite(c.product.vorn)} borderColor={navBg} side="left" />
                ) : null}
                {route.name === 'messages' ? (
                  <TabBadge count={counts.messages} color={onWhite(c.product.plorn)} borderColor={navBg} side="right" />
                ) : null}
              </View>
              <TabLabel label={label} color={focused ? c.text.primary : c.text.helper} />
            </Pressable>
          );
        })}
      </View>
    </View>
  );
}

/** One line, shrinking to 80 % to fit the tab (adjustsFontSizeToFit does nothing on the web). */
function TabLabel({ label, color }: { label: string; color: string }) {
  const fitted = useFittedFontSize(label, typography.size.xs, 0, 0.8);
  return (
    <View onLayout={fitted.onLayout} style={styles.labelBox}>
      <Text numberOfLines={1} maxFontSizeMultiplier={1.3} style={[styles.label, { color, fontSize: fitted.fontSize }]}>
        {label}
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  bar: { borderTopWidth: 1 },
  row: { flexDirection: 'row', paddingTop: 10 },
  tab: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: 2 },
  iconBox: { width: 22, height: 22 },
  dot: { position: 'absolute', width: 8, height: 8, borderRadius: 4, top: -2, right: -4 },
  badge: {
    position: 'absolute',
    top: -5,
    minWidth: 18,
    height: 18,
    borderRadius: 9,
    paddingHorizontal: 4,
    borderWidth: 1.5,
    alignItems: 'center',
    justifyContent: 'center',
  },
  badgeText: { color: '#ffffff', fontSize: 11, fontWeight: '700', lineHeight: 13 },
  labelBox: { alignSelf: 'stretch', alignItems: 'center', marginTop: 3 },
  label: { fontFamily: typography.family.medium },
});
