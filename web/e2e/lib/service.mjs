// Stops and starts the local stack's service (REST, realtime socket, test control) the way devstack/stop
// and devstack/start do it (same process group, log and pid file), so tests and benchmarks can restart it
// under a signed-in program. Run inside the test's network namespace like the stack.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { WEB_DIR } from './serve.mjs';
import { STACK_STATE_DIR } from './stack-state.mjs';
import { control } from '../session/support.mjs';

const DEVSTACK = path.resolve(WEB_DIR, '..', 'devstack');
const STATE = STACK_STATE_DIR;
const PID_FILE = path.join(STATE, 'service.pid');

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Stops the service; answers once its process is gone (it closes its connections on the way out). */
export async function stopService() {
  const pid = Number(fs.readFileSync(PID_FILE, 'utf8').trim());
  try {
    process.kill(-pid, 'SIGTERM');
  } catch {
    if (alive(pid)) process.kill(pid, 'SIGTERM');
  }
  for (let i = 0; i < 100 && alive(pid); i++) await sleep(50);
  if (alive(pid)) throw new Error('the service did not stop within 5 s of its stop signal');
  return Date.now();
}

/** Starts the service again; answers the moment it answers its health check (ms since epoch). */
export async function startService() {
  const log = fs.openSync(path.join(STATE, 'logs', 'service.log'), 'a');
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], { cwd: DEVSTACK, detached: true, stdio: ['ignore', log, log] });
  child.unref();
  fs.writeFileSync(PID_FILE, `${child.pid}\n`);
  for (let i = 0; i < 400; i++) {
    const r = await control('GET', 'health').catch(() => null);
    if (r?.status === 200) return Date.now();
    await sleep(50);
  }
  throw new Error('the service did not answer within 20 s of its start');
}
