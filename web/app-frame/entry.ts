// What runs before the first render: error reporting and the TLS pinning start (inactive here).
// Imported first by the root layout.
import { startSslPinningAtEntry } from '../src/security/sslPinning';
import { initTelemetry } from '../src/telemetry/sdk';

initTelemetry();
try {
  startSslPinningAtEntry();
} catch {
  // pinning never stops the entry
}
