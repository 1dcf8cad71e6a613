// Stops and starts the local stack's Kamailio edge the way devstack/start launches it (same
// configuration, working directory, log and pid file), so tests and benchmarks can take the SIP
// edge away under a live line or call. Run inside the test's network namespace like the stack.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { STACK_STATE_DIR } from './stack-state.mjs';

const STATE = STACK_STATE_DIR;
const PID_FILE = path.join(STATE, 'kamailio.pid');
export const EDGE_WSS_PORT = 8444;

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function listening(port) {
  return new Promise((resolve) => {
    const s = net.connect({ host: '127.0.0.1', port }, () => {
      s.destroy();
      resolve(true);
    });
    s.on('error', () => resolve(false));
  });
}

/** Stops Kamailio and its children; answers once nothing listens on the WSS port. */
export async function stopEdge() {
  const pid = Number(fs.readFileSync(PID_FILE, 'utf8').trim());
  try {
    process.kill(-pid, 'SIGTERM');
  } catch {
    if (alive(pid)) process.kill(pid, 'SIGTERM');
  }
  for (let i = 0; i < 100 && (alive(pid) || (await listening(EDGE_WSS_PORT))); i++) await sleep(100);
  if (alive(pid)) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

/** Starts Kamailio again; answers the moment it listens for WebSocket connections (ms since epoch). */
export async function startEdge() {
  const log = fs.openSync(path.join(STATE, 'logs', 'kamailio.log'), 'a');
  // detached: the edge leads its own process group, as devstack/start's setsid gives it, so stop works alike
  const child = spawn('kamailio', ['-DD', '-E', '-f', path.join(STATE, 'kamailio', 'kamailio.cfg'), '-w', path.join(STATE, 'kamailio')], {
    detached: true,
    stdio: ['ignore', log, log],
  });
  child.unref();
  fs.writeFileSync(PID_FILE, `${child.pid}\n`);
  for (let i = 0; i < 200; i++) {
    if (await listening(EDGE_WSS_PORT)) return Date.now();
    await sleep(25);
  }
  throw new Error('the SIP edge did not listen again within 5 s');
}
