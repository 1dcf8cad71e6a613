// Reads the deployment values the stack serves under, so a changed config/build.json moves the stack.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const DEVSTACK_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const REPO_DIR = resolve(DEVSTACK_DIR, '..');
export const STATE_DIR = process.env.DEVSTACK_STATE_DIR ?? join(DEVSTACK_DIR, '.state');

interface BuildJson {
  version: string;
  serviceDomain: string;
  servicePorts: number[];
  apiOrigin: string;
  webAppOrigin: string;
  publicWebOrigin: string;
  updater: { endpoint: string; pubkey: string };
  errorTracking: { dsn: string; ingestDomain: string; ingestPort: number };
  objectStorage: { domain: string; port: number };
}

const buildPath = process.env.ORVIK_BUILD_CONFIG ?? join(REPO_DIR, 'config', 'build.json');
export const build: BuildJson = JSON.parse(readFileSync(buildPath, 'utf8'));

const api = new URL(build.apiOrigin);
const updater = new URL(build.updater.endpoint);
const dsn = new URL(build.errorTracking.dsn);

export const cfg = {
  version: build.version,
  domain: build.serviceDomain,
  httpsPort: Number(api.port || 443),
  sipWssPort: build.servicePorts[1] ?? 8444,
  apiHost: api.hostname,
  apiOrigin: build.apiOrigin,
  downloadHost: updater.hostname,
  updaterPath: updater.pathname,
  wwwHost: new URL(build.publicWebOrigin).hostname,
  publicWebOrigin: build.publicWebOrigin,
  appHost: new URL(build.webAppOrigin).hostname,
  webAppOrigin: build.webAppOrigin,
  ingestHost: dsn.hostname,
  ingestDomain: build.errorTracking.ingestDomain,
  storageDomain: build.objectStorage.domain,
  storagePort: build.objectStorage.port,
  sipHost: `sip.${build.serviceDomain}`,
  sipRealm: build.serviceDomain,
  turnPort: 3478,
  kamailioRpc: process.env.DEVSTACK_KAMAILIO_RPC ?? 'http://127.0.0.1:5090/RPC',
  appShellOrigin: 'orvik://localhost',
  webDist: join(REPO_DIR, 'web', 'dist'),
};

export function storageUrl(bucket: string, key: string): string {
  const port = cfg.storagePort === 443 ? '' : `:${cfg.storagePort}`;
  return `https://${bucket}.${cfg.storageDomain}${port}/${key.split('/').map(encodeURIComponent).join('/')}`;
}
