// Sets up the error-tracking SDK (web form) once, when the entry loads.
import { makeFetchTransport } from '@sentry/browser';
import * as Sentry from '@sentry/react-native';
import Constants from 'expo-constants';

import { buildConfig } from '../config/buildConfig';
import { isDesktopShell } from '../../desktop/platform';
import { addBreadcrumb } from './breadcrumbs';
import { beforeBreadcrumb, beforeSendEvent, beforeSendTransaction } from './filter';
import { applyHipaaTelemetryMode, isHipaaTelemetryOff, setHipaaCloseHandler } from './hipaa';
import { sendingWhenIdle, shellTransport } from './transport';

export const TRACES_SAMPLE_RATE = 0.1;
export const ErrorBoundary = Sentry.ErrorBoundary;

export const navigationIntegration = Sentry.reactNavigationIntegration({ enableTimeToInitialDisplay: false });

export function releaseName(): string {
  const v = Constants.expoConfig?.version || '0.0.0';
  return `${v}+embedded`;
}

let initialised = false;

export function initTelemetry(dsn: string = buildConfig.errorTracking.dsn): void {
  if (initialised) return;
  initialised = true;
  const optedOut = isHipaaTelemetryOff();
  try {
    setHipaaCloseHandler(() => {
      Sentry.setUser(null);
      Sentry.getIsolationScope().clearBreadcrumbs();
      Sentry.getCurrentScope().clearBreadcrumbs();
      void Sentry.close();
    });
    // Without a configured DSN the SDK stays disabled and nothing is sent.
    Sentry.init({
      dsn: dsn || undefined,
      enabled: !optedOut && !!dsn,
      enableNative: !optedOut,
      environment: 'production',
      release: releaseName(),
      dist: isDesktopShell() ? 'desktop' : 'web',
      transport: sendingWhenIdle(shellTransport(isDesktopShell()) ?? makeFetchTransport),
      tracesSampleRate: TRACES_SAMPLE_RATE,
      enableAutoSessionTracking: true,
      enableNativeCrashHandling: true,
      integrations: (defaults) => [
        ...defaults.filter((i) => i.name !== 'Breadcrumbs'),
        Sentry.breadcrumbsIntegration({ fetch: false, xhr: false }),
        navigationIntegration,
      ],
      initialScope: { contexts: { test_lab: { probe: 'not-android', signals: 'none', density_splits: null, abi_splits: null } } },
      beforeBreadcrumb: (crumb) => beforeBreadcrumb(crumb),
      beforeSend: (event) => beforeSendEvent(event),
      beforeSendTransaction: (event) => beforeSendTransaction(event),
    });
    Sentry.setTag('app.channel', 'production');
    Sentry.setTag('ota.updateId', 'embedded');
    Sentry.setTag('ota.runtimeVersion', 'unknown');
    Sentry.setTag('ota.isEmergencyLaunch', 'no');
    addBreadcrumb('app.boot', 'Sentry init complete');
  } catch (e) {
    console.error('[sentry-init] error reporting setup failed; continuing without error reporting', e);
  }
}

/** Called on every sign-in: follow the user's HIPAA setting, then name the user by id only. */
export function identifyForTelemetry(user: { id?: string | number | null; hipaaModeEnabled?: unknown } | null): void {
  try {
    applyHipaaTelemetryMode(user?.hipaaModeEnabled);
    if (isHipaaTelemetryOff() || user?.id == null) Sentry.setUser(null);
    else Sentry.setUser({ id: String(user.id) });
  } catch {
    // ignored
  }
}
