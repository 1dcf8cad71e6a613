// Design system. Exports: tokens (brand, semantic, product, colors, darkColors, lightColors,
// oledColors, typography, spacing, radius, shadow, motion, scrim, theme), ThemeProvider, useTheme,
// useColors, ThemeMode, THEME_MODE_KEY, Text, the kit (Button, Input, Card, IconButton,
// ScreenContainer, Badge, ThemedSwitch, ListItem, Avatar, KorvanetIcon, Divider, BottomSheet,
// EmptyState, ListSkeleton, SearchBar, RETRY_LABEL), infoAlert, confirmAlert, optionsAlert,
// showWebInfoDialog, showWebConfirmDialog, useHaptic, useReducedMotion, openAppSettings,
// formatPhone, relativeTime, relativeTimeShort.
export * from './tokens';
export * from './ThemeProvider';
export * from './Text';
export * from './kit';
export * from './alerts';
export * from './hooks';
export * from './format';
