// A switch in the palette's colours, dimmed when disabled.
import React, { useEffect, useRef } from 'react';
import { Switch, SwitchProps } from 'react-native';

import { useHint } from '../HiddenHint';
import { useColors } from '../ThemeProvider';
import { DISABLED_OPACITY } from './kitStyles';

export function ThemedSwitch({ value, disabled, style, accessibilityHint, ...rest }: SwitchProps) {
  const c = useColors();
  const hint = useHint(accessibilityHint);
  // the web's switch is a checkbox inside a view that takes every other prop: the checkbox, which
  // takes the focus, is the one to describe
  const input = useRef<Switch>(null);
  const describedBy = hint.props['aria-describedby'];
  useEffect(() => {
    const el = input.current as unknown as Partial<Element> | null;
    if (!el?.setAttribute || !el.removeAttribute) return;
    if (describedBy) el.setAttribute('aria-describedby', describedBy);
    else el.removeAttribute('aria-describedby');
  }, [describedBy]);
  return (
    <>
      <Switch
        {...rest}
        ref={input}
        value={value}
        disabled={disabled}
        accessibilityHint={accessibilityHint}
        // the web's switch keeps its colours when disabled: dimmed, as a disabled button is, it reads as
        // one that does nothing
        style={[disabled ? { opacity: DISABLED_OPACITY } : null, style]}
        accessibilityRole="switch"
        trackColor={{ false: c.switch.trackOff, true: c.switch.trackOn }}
        thumbColor={value ? c.switch.thumbOn : c.switch.thumbOff}
        // the web's switch draws an "on" thumb from its own prop (teal unless told)
        {...({ activeThumbColor: c.switch.thumbOn } as object)}
      />
      {hint.element}
    </>
  );
}
