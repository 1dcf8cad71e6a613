// The search field over a history list, with the refresh button that stands in for pull-to-refresh
// (the web view has no pull gesture).
import { RefreshCw } from 'lucide-react-native';
import React from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { SearchBar } from '../../ui/kit';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';

export function SearchHeader({
  query,
  onQuery,
  placeholder,
  refreshLabel,
  refreshing,
  onRefresh,
}: {
  query: string;
  onQuery: (q: string) => void;
  placeholder: string;
  refreshLabel: string;
  refreshing: boolean;
  onRefresh: () => void;
}) {
  const c = useColors();
  return (
    <View style={styles.header}>
      <View style={{ flex: 1 }}>
        <SearchBar value={query} onChangeText={onQuery} placeholder={placeholder} />
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={refreshLabel}
        aria-busy={refreshing}
        disabled={refreshing}
        onPress={onRefresh}
        style={styles.refresh}
      >
        {refreshing ? <ActivityIndicator size="small" color={c.text.helper} /> : <RefreshCw size={18} color={c.text.helper} />}
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'flex-start', gap: spacing.sm, paddingHorizontal: spacing.md, paddingTop: spacing.md },
  refresh: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
});
