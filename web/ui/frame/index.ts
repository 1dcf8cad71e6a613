// Frame pieces the screens use: breakpoints, offline banner, call-surface tests, in-call navigator,
// tab badges. What composes the subsystems (the session gate, the tab bar, the root frame) is the app
// frame (app-frame/), which only the routes import.
export * from './layout';
export * from './callSurface';
export * from './inCallNavigator';
export * from './tabBadges';
export { OfflineBanner, useIsOffline } from '../OfflineBanner';
export { TabletColumn } from '../TabletColumn';
