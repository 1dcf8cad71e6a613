// The search field over a history list (the list itself refreshes by pull-to-refresh, ui/PullToRefresh).
import React from 'react';
import { StyleSheet, View } from 'react-native';

import { SearchBar } from '../../ui/kit';
import { spacing } from '../../ui/tokens';

export function SearchHeader({ query, onQuery, placeholder }: { query: string; onQuery: (q: string) => void; placeholder: string }) {
  return (
    <View style={styles.header}>
      <SearchBar value={query} onChangeText={onQuery} placeholder={placeholder} />
    </View>
  );
}

const styles = StyleSheet.create({
  header: { paddingHorizontal: spacing.md, paddingTop: spacing.md },
});
