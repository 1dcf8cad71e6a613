// Seams through which neighbouring modules lend telemetry their filters: the SIP masking of
// breadcrumbs, events and traces (telephony) and the secure-store locked test (session).
// Until one is registered the data passes unchanged / the test answers false.
import type { Breadcrumb, Event } from '@sentry/core';

export interface TelemetryHooks {
  maskBreadcrumb: (crumb: Breadcrumb) => Breadcrumb | null;
  maskEvent: <E extends Event>(event: E) => E;
  maskTransaction: <E extends Event>(event: E) => E;
  maskRequest: (request: unknown) => unknown;
  isSecureStoreLockedEvent: (texts: string[]) => boolean;
}

export const telemetryHooks: TelemetryHooks = {
  maskBreadcrumb: (c) => c,
  maskEvent: (e) => e,
  maskTransaction: (e) => e,
  maskRequest: (r) => r,
  isSecureStoreLockedEvent: () => false,
};

export function registerTelemetryHooks(hooks: Partial<TelemetryHooks>): void {
  Object.assign(telemetryHooks, hooks);
}
