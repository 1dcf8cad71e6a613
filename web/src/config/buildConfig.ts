// Deployment values compiled into the front end (from config/build.json at build time).
import raw from 'orvik-build-config';

export interface BuildConfig {
  version: string;
  serviceDomain: string;
  apiOrigin: string;
  socketOrigin: string;
  webAppOrigin: string;
  publicWebOrigin: string;
  errorTracking: { dsn: string; ingestDomain: string; ingestPort: number | null };
  objectStorage: { domain: string; port: number | null };
  /** Hosts of the SIP edges (pinned by the mobile builds with the API host). */
  sipEdgeHosts: readonly string[];
}

type Raw = Record<string, unknown>;

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function port(v: unknown): number | null {
  return typeof v === 'number' && Number.isInteger(v) && v > 0 ? v : null;
}

function obj(v: unknown): Raw {
  return v && typeof v === 'object' ? (v as Raw) : {};
}

export function parseBuildConfig(input: unknown): BuildConfig {
  const r = obj(input);
  const et = obj(r.errorTracking);
  const os = obj(r.objectStorage);
  return Object.freeze({
    version: text(r.version) || '0.0.0',
    serviceDomain: text(r.serviceDomain),
    apiOrigin: text(r.apiOrigin),
    socketOrigin: text(r.socketOrigin) || text(r.apiOrigin),
    webAppOrigin: text(r.webAppOrigin),
    publicWebOrigin: text(r.publicWebOrigin),
    errorTracking: Object.freeze({ dsn: text(et.dsn), ingestDomain: text(et.ingestDomain), ingestPort: port(et.ingestPort) }),
    objectStorage: Object.freeze({ domain: text(os.domain), port: port(os.port) }),
    sipEdgeHosts: Object.freeze(Array.isArray(r.sipEdgeHosts) ? r.sipEdgeHosts.map(text).filter(Boolean) : []),
  });
}

export const buildConfig: BuildConfig = parseBuildConfig(raw);
