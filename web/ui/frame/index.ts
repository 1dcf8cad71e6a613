// Frame pieces: breakpoints, tab bar, offline banner, call-surface tests, session gate,
// in-call navigator, dial-link opener. Exports: everything of ./layout, ./callSurface,
// ./sessionGate, ./inCallNavigator, ./dialLinkOpener, ./tabBadges, OfflineBanner, useIsOffline,
// TabBar, TabBadge, registrationDotColor, TabletColumn.
export * from './layout';
export * from './callSurface';
export * from './sessionGate';
export * from './inCallNavigator';
export * from './dialLinkOpener';
export * from './tabBadges';
export * from './systemPath';
export { OfflineBanner, useIsOffline } from './OfflineBanner';
export { TabBar, TabBadge, registrationDotColor } from './TabBar';
export { TabletColumn } from './TabletColumn';
