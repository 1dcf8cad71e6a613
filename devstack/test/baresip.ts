// Drives Debian's baresip as a desktop SIP peer over TLS: a private config directory and its TCP control
// socket (netstring-framed JSON commands and their responses).
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { connect, createServer, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { STATE_DIR } from '../src/config.js';

const freePort = () =>
  new Promise<number>((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const p = (s.address() as any).port;
      s.close(() => resolve(p));
    });
  });

export class Baresip {
  private proc?: ChildProcess;
  private sock?: Socket;
  private dir = mkdtempSync(join(tmpdir(), 'devstack-baresip-'));
  private buf = Buffer.alloc(0);
  private waiting = new Map<string, (r: any) => void>();
  private seq = 0;
  log = '';

  constructor(private account: { user: string; password: string; domain: string }) {}

  async start(): Promise<void> {
    const ctrl = await freePort();
    const rtp = 40000 + Math.floor(Math.random() * 200) * 10;
    writeFileSync(
      join(this.dir, 'config'),
      [
        'poll_method epoll',
        'sip_listen 127.0.0.1:0',
        `sip_cafile ${join(STATE_DIR, 'certs', 'ca.pem')}`,
        'net_interface 127.0.0.1',
        // ausine generates at 48 kHz only, so the call must use Opus.
        'audio_source ausine,440',
        'audio_player aubridge,none',
        'audio_alert aubridge,none',
        `rtp_ports ${rtp}-${rtp + 9}`,
        'rtcp_mux yes',
        'module_path /usr/lib/baresip/modules',
        'module g711.so',
        'module opus.so',
        'module ausine.so',
        'module aubridge.so',
        'module dtls_srtp.so',
        'module ice.so',
        'module_app account.so',
        'module_app menu.so',
        'module_app ctrl_tcp.so',
        `ctrl_tcp_listen 127.0.0.1:${ctrl}`,
        '',
      ].join('\n'),
    );
    const { user, password, domain } = this.account;
    // WebRTC peers need ICE and DTLS-SRTP; the edge is reached over SIP/TLS on loopback.
    writeFileSync(
      join(this.dir, 'accounts'),
      `<sip:${user}@${domain};transport=tls>;auth_pass=${password};outbound="sip:127.0.0.1:5061;transport=tls";regint=300;mediaenc=dtls_srtp;medianat=ice;audio_codecs=opus/48000/2,PCMU\n`,
      { mode: 0o600 },
    );
    this.proc = spawn('baresip', ['-f', this.dir], { stdio: ['ignore', 'pipe', 'pipe'] });
    const keep = (d: Buffer) => {
      this.log = (this.log + d.toString()).slice(-20000);
    };
    this.proc.stdout!.on('data', keep);
    this.proc.stderr!.on('data', keep);
    for (let i = 0; i < 50 && !this.sock; i++) {
      await new Promise((r) => setTimeout(r, 100));
      await new Promise<void>((resolve) => {
        const s = connect(ctrl, '127.0.0.1', () => {
          this.sock = s;
          resolve();
        });
        s.on('error', () => resolve());
      });
    }
    if (!this.sock) throw new Error(`baresip control socket did not open:\n${this.log}`);
    this.sock.on('data', (d) => this.onData(d));
  }

  private onData(d: Buffer) {
    this.buf = Buffer.concat([this.buf, d]);
    for (;;) {
      const colon = this.buf.indexOf(':');
      if (colon < 0) return;
      const len = Number(this.buf.subarray(0, colon).toString());
      if (this.buf.length < colon + 1 + len + 1) return;
      const msg = JSON.parse(this.buf.subarray(colon + 1, colon + 1 + len).toString());
      this.buf = this.buf.subarray(colon + 1 + len + 1);
      if (msg.response && this.waiting.has(msg.token)) {
        this.waiting.get(msg.token)!(msg);
        this.waiting.delete(msg.token);
      }
    }
  }

  command(command: string, params = ''): Promise<{ ok: boolean; data: string }> {
    const token = String(++this.seq);
    const body = Buffer.from(JSON.stringify({ command, params, token }));
    return new Promise((resolve) => {
      this.waiting.set(token, resolve);
      this.sock!.write(Buffer.concat([Buffer.from(`${body.length}:`), body, Buffer.from(',')]));
    });
  }

  /** Whether the account's registration currently stands (the user-agent listing shows it OK). */
  async registered(): Promise<boolean> {
    // eslint-disable-next-line no-control-regex -- the colour codes of its console start with ESC
    return /\sOK\s/.test((await this.command('reginfo')).data.replace(/\x1b\[[0-9;]*m/g, ''));
  }

  async stop() {
    this.sock?.destroy();
    if (this.proc && this.proc.exitCode === null) {
      this.proc.kill('SIGTERM');
      await new Promise((r) => {
        const t = setTimeout(() => {
          this.proc!.kill('SIGKILL');
          r(null);
        }, 3000);
        this.proc!.once('exit', () => {
          clearTimeout(t);
          r(null);
        });
      });
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
