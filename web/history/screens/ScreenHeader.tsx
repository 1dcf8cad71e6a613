// The header of the full-screen voicemail and fax routes: a back (or close) button, the title and a
// spacer of the button's width so the title stays centred.
import { router } from 'expo-router';
import { ChevronLeft, X } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';

/** Back to where the user came from; a route opened directly falls back to `fallback`. */
export function goBack(fallback: string) {
  if (router.canGoBack()) router.back();
  else router.replace(fallback as never);
}

export function ScreenHeader({
  title,
  fallback,
  close,
  backLabel = 'Back',
}: {
  title: string;
  fallback: string;
  close?: boolean;
  backLabel?: string;
}) {
  const c = useColors();
  return (
    <View style={[styles.header, { borderBottomColor: c.border.default }]}>
      <Pressable accessibilityRole="button" accessibilityLabel={backLabel} onPress={() => goBack(fallback)} style={styles.side}>
        {close ? <X size={22} color={c.text.primary} /> : <ChevronLeft size={24} color={c.text.primary} />}
      </Pressable>
      <Text semibold size="lg" accessibilityRole="header" numberOfLines={1} style={{ flex: 1, textAlign: 'center', color: c.text.primary }}>
        {title}
      </Text>
      <View style={styles.side} />
    </View>
  );
}

const styles = StyleSheet.create({
  header: {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: spacing.sm,
    minHeight: 52,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  side: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
});
