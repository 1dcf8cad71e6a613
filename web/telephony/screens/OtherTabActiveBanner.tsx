// Banner shown in a browser tab that does not hold the line, offering to take it over.
import React from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';

import { hitArea } from '../../ui/hitArea';
import { semantic } from '../../ui/tokens';
import { useSipFields } from '../SipProvider';

export function OtherTabActiveBanner() {
  const { isOtherTabActive, takeOverRegistration } = useSipFields('isOtherTabActive', 'takeOverRegistration');
  if (!isOtherTabActive) return null;
  return (
    <View style={styles.row} accessibilityRole="alert" accessibilityLiveRegion="polite" aria-live="polite">
      <Text style={styles.text}>Orvik is active in another tab</Text>
      <Pressable
        onPress={takeOverRegistration}
        accessibilityRole="button"
        accessibilityLabel="Use Orvik in this tab"
        style={({ pressed }) => [hitArea({ top: 10, bottom: 10 }), pressed && styles.pressed]}
      >
        <View style={styles.button}>
          <Text style={styles.buttonText}>Use here</Text>
        </View>
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: 12,
    paddingVertical: 6,
    paddingHorizontal: 16,
    backgroundColor: semantic.warning,
    zIndex: 1000,
  },
  text: { color: '#1a1a1a', fontSize: 13, fontWeight: '500' },
  button: { borderWidth: 1, borderColor: '#1a1a1a', borderRadius: 6, paddingVertical: 4, paddingHorizontal: 12 },
  pressed: { opacity: 0.7 },
  buttonText: { color: '#1a1a1a', fontSize: 13, fontWeight: '600' },
});
