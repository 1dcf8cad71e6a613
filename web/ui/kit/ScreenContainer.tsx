// A screen's safe-area page: its header, then a scroll view or a plain view over the rest.
import React from 'react';
import { ScrollView, StyleProp, View, ViewStyle } from 'react-native';
import { Edge, SafeAreaView } from 'react-native-safe-area-context';

import { useColors } from '../ThemeProvider';
import { spacing } from '../tokens';

export function ScreenContainer({
  children,
  scroll = true,
  style,
  contentStyle,
  edges,
  header,
}: {
  children?: React.ReactNode;
  scroll?: boolean;
  style?: StyleProp<ViewStyle>;
  contentStyle?: StyleProp<ViewStyle>;
  edges?: Edge[];
  header?: React.ReactNode;
}) {
  const c = useColors();
  const e: Edge[] = edges ?? (scroll ? ['top', 'left', 'right', 'bottom'] : ['top', 'left', 'right']);
  return (
    <SafeAreaView edges={e} style={[{ flex: 1, backgroundColor: c.bg.page }, style]}>
      {header}
      {scroll ? (
        <ScrollView
          keyboardShouldPersistTaps="handled"
          showsVerticalScrollIndicator={false}
          contentContainerStyle={[{ padding: spacing['2xl'], gap: spacing['2xl'] }, contentStyle]}
        >
          {children}
        </ScrollView>
      ) : (
        <View style={[{ flex: 1 }, contentStyle]}>{children}</View>
      )}
    </SafeAreaView>
  );
}
