// Builds web/dist when it is missing (CTest runs after the build, which exports already).
import { execFileSync } from 'node:child_process';

import { distExists, WEB_DIR } from './serve.mjs';

export function ensureExport() {
  if (distExists()) return;
  execFileSync('npm', ['run', 'export'], { cwd: WEB_DIR, stdio: 'inherit', timeout: 300000 });
}
