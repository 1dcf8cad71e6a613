// Telemetry.
export { addBreadcrumb, reportError } from './breadcrumbs';
export type { BreadcrumbLevel, ReportContext } from './breadcrumbs';
export * from './scrub';
export {
  beforeSendEvent,
  beforeBreadcrumb,
  beforeSendTransaction,
  noisyKindOf,
  SENTRY_RATE_LIMIT_MS,
  isLocalDevelopmentOrigin,
} from './filter';
export { HIPAA_TELEMETRY_MARKER, isHipaaTelemetryOff, readHipaaTelemetryMarker, applyHipaaTelemetryMode } from './hipaa';
export { traceLaunch, LAUNCH_TRACE_TAG, LAUNCH_TRACE_PREFIX, LAUNCH_ID } from './launchTrace';
export type { LaunchTraceEntry } from './launchTrace';
export { registerTelemetryHooks } from './hooks';
export type { TelemetryHooks } from './hooks';
export { initTelemetry, navigationIntegration, identifyForTelemetry, ErrorBoundary, TRACES_SAMPLE_RATE } from './sdk';
