// What a tab shows in place of its content when the account lacks the tab's product.
import React from 'react';
import { View } from 'react-native';

import { spacing } from '../tokens';
import { EmptyState, EmptyStateProps } from './EmptyState';

// in the middle of the tab, clear of the header's line
const tabNotice = { flex: 1, justifyContent: 'center', paddingVertical: spacing.xl } as const;
export function TabNotice(props: EmptyStateProps) {
  return (
    <View style={tabNotice}>
      <EmptyState {...props} />
    </View>
  );
}
