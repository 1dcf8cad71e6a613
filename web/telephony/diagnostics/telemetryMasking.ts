// Lends the SIP masking to the telemetry set-up's before-breadcrumb / before-send hooks.
import { registerTelemetryHooks } from '../frame';
import { maskBreadcrumbForSentry, maskEventBreadcrumbs, maskEventFields, maskTransactionEvent, scrubRequestForSentry } from './sipMask';

let installed = false;

export function installSipTelemetryMasking(): void {
  if (installed) return;
  installed = true;
  try {
    registerTelemetryHooks({
      maskBreadcrumb: (crumb) => maskBreadcrumbForSentry(crumb as Record<string, unknown>) as typeof crumb,
      maskEvent: (event) => maskEventBreadcrumbs(maskEventFields(event as unknown as Record<string, unknown>)) as unknown as typeof event,
      maskTransaction: (event) => maskTransactionEvent(event as unknown as Record<string, unknown>) as unknown as typeof event,
      maskRequest: (request) => scrubRequestForSentry(request),
    });
  } catch {
    installed = false;
  }
}
