// Writes the generated configuration of Kamailio and coturn into the state directory.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { cfg, DEVSTACK_DIR, STATE_DIR } from './config.js';
import { EDGE_CDR_PORT } from './edgeCalls.js';
import { FIXTURE_PATH } from './state.js';

export const PORTS = { sipTls: 5061, sip: 5060, rpc: 5090 };

const sipQuote = (s: string) => s.replace(/[\\"]/g, '');

export function writeConfigs() {
  const fx = JSON.parse(readFileSync(FIXTURE_PATH, 'utf8'));
  const secrets = JSON.parse(readFileSync(join(STATE_DIR, 'secrets.json'), 'utf8'));
  const kdir = join(STATE_DIR, 'kamailio');
  mkdirSync(kdir, { recursive: true });
  const certs = join(STATE_DIR, 'certs');

  const values: Record<string, string> = {
    SIP_DOMAIN: cfg.sipRealm,
    SIP_HOST: cfg.sipHost,
    WSS_PORT: String(cfg.sipWssPort),
    TLS_PORT: String(PORTS.sipTls),
    SIP_PORT: String(PORTS.sip),
    RPC_PORT: String(PORTS.rpc),
    CDR_PORT: String(EDGE_CDR_PORT),
    TLS_CFG: join(kdir, 'tls.cfg'),
    CTL_SOCKET: join(kdir, 'ctl.sock'),
  };
  let text = readFileSync(join(DEVSTACK_DIR, 'kamailio', 'kamailio.cfg'), 'utf8').replace(/@([A-Z_]+)@/g, (m, k) => values[k] ?? m);

  const exts = (fx.extensions as { extension: string; sipPassword: string; displayName: string }[]).filter((e) =>
    /^\d+$/.test(e.extension),
  );
  text += '\n# Generated from the fixture extensions.\nroute[LOAD_PASSWORD] {\n\t$var(pw) = "";\n\tswitch ($au) {\n';
  for (const e of exts) text += `\t\tcase "${e.extension}":\n\t\t\t$var(pw) = "${sipQuote(e.sipPassword)}";\n\t\t\tbreak;\n`;
  text += '\t}\n}\n\nroute[DISPLAY_NAME] {\n\t$var(dn) = $var(callee);\n\tswitch ($var(callee)) {\n';
  for (const e of exts) text += `\t\tcase "${e.extension}":\n\t\t\t$var(dn) = "${sipQuote(e.displayName)}";\n\t\t\tbreak;\n`;
  text += '\t}\n}\n';
  writeFileSync(join(kdir, 'kamailio.cfg'), text);

  writeFileSync(
    join(kdir, 'tls.cfg'),
    [
      '[server:default]',
      'method = TLSv1.2+',
      'verify_certificate = no',
      'require_certificate = no',
      `private_key = ${join(certs, 'server.key')}`,
      `certificate = ${join(certs, 'server-chain.pem')}`,
      '',
      '[client:default]',
      'method = TLSv1.2+',
      'verify_certificate = no',
      'require_certificate = no',
      '',
    ].join('\n'),
  );

  const tdir = join(STATE_DIR, 'coturn');
  mkdirSync(tdir, { recursive: true });
  writeFileSync(
    join(tdir, 'turnserver.conf'),
    [
      // turn.<domain> resolves to both loopback addresses, and WebRTC asks each one from the host
      // socket of its family: an address nobody answers on holds ICE gathering until it times out.
      'listening-ip=127.0.0.1',
      'listening-ip=::1',
      'relay-ip=127.0.0.1',
      'relay-ip=::1',
      `listening-port=${cfg.turnPort}`,
      'min-port=49160',
      'max-port=49260',
      'fingerprint',
      'use-auth-secret',
      `static-auth-secret=${secrets.turnSecret}`,
      `realm=${cfg.domain}`,
      'no-tls',
      'no-dtls',
      'no-cli',
      'no-multicast-peers',
      'allow-loopback-peers',
      `pidfile=${join(tdir, 'turnserver.pid')}`,
      `log-file=${join(tdir, 'turnserver.log')}`,
      'simple-log',
      '',
    ].join('\n'),
    { mode: 0o600 },
  );
}

if (process.argv[1]?.endsWith('genconf.ts')) writeConfigs();
