// A thin seek track: press or drag to preview a position, release to seek there. On the web it is
// a slider for assistive technology and the arrow keys step 5 s.
import React, { useRef, useState } from 'react';
import { View, type GestureResponderEvent, type LayoutChangeEvent } from 'react-native';

import { seekFill, seekPositionFromX, seekStep } from './seek';

export interface SeekBarProps {
  positionMs: number;
  durationMs: number;
  onSeek: (ms: number) => void;
  trackColor: string;
  fillColor: string;
  accessibilityLabel: string;
}

export function SeekBar({ positionMs, durationMs, onSeek, trackColor, fillColor, accessibilityLabel }: SeekBarProps) {
  const [preview, setPreview] = useState<number | null>(null);
  const width = useRef(0);
  const active = durationMs > 0;
  const shown = preview ?? positionMs;
  const at = (e: GestureResponderEvent) => seekPositionFromX(e.nativeEvent.locationX, width.current, durationMs);

  const onKeyDown = (e: { key?: string; nativeEvent?: { key?: string }; preventDefault?: () => void }) => {
    const key = e.key ?? e.nativeEvent?.key;
    if (!active || (key !== 'ArrowRight' && key !== 'ArrowLeft')) return;
    e.preventDefault?.();
    onSeek(seekStep(positionMs, durationMs, key === 'ArrowRight' ? 1 : -1));
  };

  return (
    <View
      accessible
      focusable={active}
      accessibilityRole="adjustable"
      accessibilityLabel={accessibilityLabel}
      accessibilityValue={{ min: 0, max: Math.round(durationMs / 1000), now: Math.round(shown / 1000) }}
      aria-valuemin={0}
      aria-valuemax={Math.round(durationMs / 1000)}
      aria-valuenow={Math.round(shown / 1000)}
      accessibilityActions={[{ name: 'increment' }, { name: 'decrement' }]}
      onAccessibilityAction={(e) => {
        if (!active) return;
        onSeek(seekStep(positionMs, durationMs, e.nativeEvent.actionName === 'increment' ? 1 : -1));
      }}
      {...({ onKeyDown } as object)}
      onLayout={(e: LayoutChangeEvent) => {
        width.current = e.nativeEvent.layout.width;
      }}
      onStartShouldSetResponder={() => active}
      onMoveShouldSetResponder={() => active}
      onResponderGrant={(e) => setPreview(at(e))}
      onResponderMove={(e) => setPreview(at(e))}
      onResponderRelease={(e) => {
        const ms = at(e);
        setPreview(null);
        onSeek(ms);
      }}
      onResponderTerminate={() => setPreview(null)}
      style={{ height: 20, justifyContent: 'center', cursor: active ? 'pointer' : undefined } as object}
    >
      <View pointerEvents="none" style={{ height: 3, borderRadius: 2, backgroundColor: trackColor, overflow: 'hidden' }}>
        <View style={{ height: 3, width: `${seekFill(shown, durationMs) * 100}%`, backgroundColor: fillColor }} />
      </View>
    </View>
  );
}
