// What the kit's controls share in their look.
import { StyleSheet } from 'react-native';

/** A control that does nothing now (disabled or busy) shows at this opacity. */
export const DISABLED_OPACITY = 0.55;

export const kitStyles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', justifyContent: 'center' },
});
