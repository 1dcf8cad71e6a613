// What runs before the first render: error reporting, the TLS pinning start (inactive here) and
// the desktop form of the push-call operations. Imported first by the root layout.
import '../../mobile/pushCalls';
import { startSslPinningAtEntry } from '../../src/security/sslPinning';
import { initTelemetry } from '../../src/telemetry/sdk';

initTelemetry();
try {
  startSslPinningAtEntry();
} catch {
  // pinning never stops the entry
}
