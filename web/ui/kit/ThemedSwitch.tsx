// A switch in the palette's colours, dimmed when disabled.
import React from 'react';
import { Switch, SwitchProps } from 'react-native';

import { useColors } from '../ThemeProvider';
import { DISABLED_OPACITY } from './kitStyles';

export function ThemedSwitch({ value, disabled, style, ...rest }: SwitchProps) {
  const c = useColors();
  return (
    <Switch
      {...rest}
      value={value}
      disabled={disabled}
      // the web's switch keeps its colours when disabled: dimmed, as a disabled button is, it reads as
      // one that does nothing
      style={[disabled ? { opacity: DISABLED_OPACITY } : null, style]}
      accessibilityRole="switch"
      trackColor={{ false: c.switch.trackOff, true: c.switch.trackOn }}
      thumbColor={value ? c.switch.thumbOn : c.switch.thumbOff}
      // the web's switch draws an "on" thumb from its own prop (teal unless told)
      {...({ activeThumbColor: c.switch.thumbOn } as object)}
    />
  );
}
