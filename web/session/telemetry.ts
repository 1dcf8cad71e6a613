import { addBreadcrumb, reportError } from '../src/telemetry';
import * as Sentry from '@sentry/react-native';

export type BreadcrumbLevel = 'info' | 'warning' | 'error';

// Thin adapter over the front end's telemetry: breadcrumb(category, message, data, level), the order
// of the telephony layer's helper and of addBreadcrumb.
export function breadcrumb(category: string, message: string, data?: Record<string, unknown>, level: BreadcrumbLevel = 'info'): void {
  addBreadcrumb(category, message, data, level);
}

export function report(
  error: unknown,
  context: { level?: BreadcrumbLevel; tags?: Record<string, string | number>; extra?: Record<string, unknown> } = {},
): void {
  reportError(error, { level: context.level ?? 'error', tags: context.tags, extra: context.extra });
}

export function clearTelemetryUser(): void {
  try {
    Sentry.setUser(null);
  } catch {
    // ignore
  }
}
