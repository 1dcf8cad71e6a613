// Where the local stack keeps its state (CA, pid files, logs): DEVSTACK_STATE_DIR as devstack/start
// takes it, else devstack/.state. Sharded runs give each stack a folder of its own.
import path from 'node:path';

import { WEB_DIR } from './serve.mjs';

export const STACK_STATE_DIR = process.env.DEVSTACK_STATE_DIR
  ? path.resolve(process.env.DEVSTACK_STATE_DIR)
  : path.resolve(WEB_DIR, '..', 'devstack', '.state');
