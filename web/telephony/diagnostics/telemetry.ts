// Error-tracking calls of the telephony layer. Everything sent here still passes the SIP masking
// installed in the telemetry set-up's before-breadcrumb/before-send hooks.
import * as Sentry from '@sentry/react-native';

export type TelemetryLevel = 'debug' | 'info' | 'warning' | 'error';

export function breadcrumb(category: string, message: string, data?: Record<string, unknown>, level: TelemetryLevel = 'info'): void {
  try {
    Sentry.addBreadcrumb({ category, message, data, level });
  } catch {
    // telemetry never breaks a call
  }
}

export interface ReportOptions {
  level?: TelemetryLevel;
  tags?: Record<string, string | number | boolean>;
  fingerprint?: string[];
  extra?: Record<string, unknown>;
}

export function report(failure: unknown, options: ReportOptions = {}): void {
  try {
    const context = {
      level: options.level ?? 'error',
      tags: options.tags as Record<string, string> | undefined,
      fingerprint: options.fingerprint,
      extra: options.extra,
    };
    if (typeof failure === 'string') Sentry.captureMessage(failure, context);
    else Sentry.captureException(failure, context);
  } catch {
    // ignored
  }
}

export function setTag(key: string, value: string): void {
  try {
    Sentry.setTag(key, value);
  } catch {
    // ignored
  }
}
