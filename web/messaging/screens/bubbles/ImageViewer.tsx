// Full-screen view of an image attachment, with save/share and copy link.
import { X } from 'lucide-react-native';
import React, { useEffect, useRef, useState } from 'react';
import { Animated, Image, Modal, PanResponder, Platform, Pressable, StyleSheet, View } from 'react-native';

import { useHaptic } from '../../../ui/hooks';
import { Text } from '../../../ui/Text';
import { copyMediaLink, shareMediaUrl } from '../../openLinks';

export function ImageViewer({ url, onClose }: { url: string | null; onClose: () => void }) {
  const haptic = useHaptic();
  const offset = useRef(new Animated.ValueXY({ x: 0, y: 0 })).current;
  const [scale] = useState(() => new Animated.Value(1));
  const pan = useRef(
    PanResponder.create({
      onMoveShouldSetPanResponder: (_e, g) => Math.abs(g.dx) + Math.abs(g.dy) > 4,
      onPanResponderGrant: () => {
        offset.extractOffset();
      },
      onPanResponderMove: Animated.event([null, { dx: offset.x, dy: offset.y }], { useNativeDriver: false }),
      onPanResponderRelease: () => offset.flattenOffset(),
    }),
  ).current;

  useEffect(() => {
    if (!url) return;
    // each image opens unmoved and unzoomed
    offset.setValue({ x: 0, y: 0 });
    scale.setValue(1);
    if (Platform.OS !== 'web' || typeof window === 'undefined') return;
    // Escape closes at once, even before the fade-in ends (the web modal listens only after it);
    // an Escape that answered a dialog over the viewer (the copy notice) leaves it open
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [url, onClose, offset, scale]);

  // wheel zoom is the desktop form of the pinch: clamped to 1–4, back to centre at 1
  const onWheel = (e: { deltaY: number }) => {
    const current = (scale as unknown as { _value: number })._value;
    const next = Math.min(4, Math.max(1, current * (e.deltaY < 0 ? 1.1 : 0.9)));
    Animated.spring(scale, { toValue: next, friction: 7, useNativeDriver: false }).start();
    if (next <= 1.01) Animated.spring(offset, { toValue: { x: 0, y: 0 }, friction: 7, useNativeDriver: false }).start();
  };

  if (!url) return null;
  return (
    <Modal transparent visible animationType="fade" onRequestClose={onClose}>
      <View style={styles.backdrop} testID="image-viewer">
        <Animated.View
          {...pan.panHandlers}
          {...(Platform.OS === 'web' ? { onWheel } : {})}
          style={{ flex: 1, transform: [...offset.getTranslateTransform(), { scale }] }}
        >
          <Image source={{ uri: url }} resizeMode="contain" style={{ flex: 1 }} accessibilityIgnoresInvertColors />
        </Animated.View>
        <Pressable accessibilityRole="button" accessibilityLabel="Close image" onPress={onClose} style={styles.close}>
          <X size={24} color="#fff" />
        </Pressable>
        <View style={styles.bar}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Save or share"
            onPress={() => {
              haptic.ui();
              void shareMediaUrl(url);
            }}
            style={styles.action}
          >
            <Text style={{ color: '#fff' }}>Save / Share</Text>
          </Pressable>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Copy link"
            onPress={() => {
              haptic.ui();
              void copyMediaLink(url);
            }}
            style={styles.action}
          >
            <Text style={{ color: '#fff' }}>Copy link</Text>
          </Pressable>
        </View>
      </View>
    </Modal>
  );
}

const styles = StyleSheet.create({
  backdrop: { flex: 1, backgroundColor: 'rgba(0,0,0,0.96)' },
  close: { position: 'absolute', top: 16, right: 16, width: 44, height: 44, alignItems: 'center', justifyContent: 'center' },
  bar: { position: 'absolute', bottom: 32, left: 0, right: 0, flexDirection: 'row', justifyContent: 'center', gap: 24 },
  action: { paddingHorizontal: 16, paddingVertical: 10, borderRadius: 20, backgroundColor: 'rgba(255,255,255,0.15)' },
});
