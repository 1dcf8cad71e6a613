// Breadcrumbs and error reports. Every call is safe before/without the SDK.
import * as Sentry from '@sentry/react-native';

export type BreadcrumbLevel = 'debug' | 'info' | 'warning' | 'error' | 'fatal';

export function addBreadcrumb(category: string, message: string, data?: Record<string, unknown>, level: BreadcrumbLevel = 'info'): void {
  try {
    Sentry.addBreadcrumb({ category, message, level, ...(data ? { data } : {}) });
  } catch {
    // diagnostics must never break the caller
  }
}

export interface ReportContext {
  tags?: Record<string, string | number | boolean>;
  extra?: Record<string, unknown>;
  fingerprint?: string[];
  level?: BreadcrumbLevel;
}

export function reportError(error: unknown, context: ReportContext = {}): void {
  try {
    Sentry.captureException(error, {
      tags: context.tags,
      extra: context.extra,
      fingerprint: context.fingerprint,
      level: context.level,
    });
  } catch {
    // ignored
  }
}
