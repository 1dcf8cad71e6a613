// Frame pieces: breakpoints, tab bar, offline banner, call-surface tests, session-gate decision,
// in-call navigator, dial-link opener. The gate and opener components (SessionGate, RootFrame)
// import the subsystems, so they are imported by path, not through this index.
export * from './layout';
export * from './callSurface';
export * from './sessionGate';
export * from './inCallNavigator';
export * from './dialLinkOpener';
export * from './tabBadges';
export * from './systemPath';
export { OfflineBanner, useIsOffline } from '../OfflineBanner';
export { TabBar, TabBadge, registrationDotColor } from './TabBar';
export { TabletColumn } from '../TabletColumn';
