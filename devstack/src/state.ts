// In-memory service state, seeded from fixtures/fixture.json and restored from it on reset.
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DEVSTACK_DIR, STATE_DIR } from './config.js';

export type Rec = Record<string, any>;

export interface Membership {
  orgId: string;
  role: string;
  products: string[];
  extensionId: string | null;
  permissions: string[];
}

export interface User {
  id: string;
  email: string;
  firstName: string | null;
  lastName: string | null;
  phone: string | null;
  avatarUrl?: string | null;
  mfa: 'none' | 'required' | 'setup';
  mfaSecret?: string;
  deleted?: boolean;
  memberships: Membership[];
}

export interface Session {
  id: string;
  userId: string;
  orgId: string;
  refreshToken: string;
  revoked: boolean;
  createdAt: string;
}

export const FIXTURE_PATH = process.env.DEVSTACK_FIXTURE ?? join(DEVSTACK_DIR, 'fixtures', 'fixture.json');

function loadSecrets(): { jwtSecret: string; turnSecret: string } {
  const file = join(STATE_DIR, 'secrets.json');
  if (existsSync(file)) return JSON.parse(readFileSync(file, 'utf8'));
  // Tests may run the service without devstack/start; a per-process secret is then enough.
  return { jwtSecret: randomBytes(32).toString('hex'), turnSecret: randomBytes(32).toString('hex') };
}
export const secrets = loadSecrets();

/** Where the stack's service keeps its sessions, so a restart of the service signs nobody out. */
export const SESSIONS_FILE = join(STATE_DIR, 'sessions.json');

export class State {
  fx!: Rec;
  /** The file the sessions are kept in (the stack's own service only; test instances keep them in memory). */
  private sessionsFile: string | null = null;
  users!: User[];
  sessions = new Map<string, Session>();
  refreshIndex = new Map<string, string>();
  tempTokens = new Map<string, { userId: string; orgId: string; purpose: 'mfa' | 'setup'; expiresAt: number }>();
  accessTtlSeconds = 3600;
  seq = 1000;
  /** Per-organisation collections copied from the fixture; routes read and write them directly. */
  data!: Rec;
  private resetHooks: (() => void)[] = [];

  constructor() {
    this.reset();
  }

  /** Back to the fixture file, or to a fixture made from it (see generate.ts). */
  reset(fixture?: Rec) {
    this.fx = fixture ?? JSON.parse(readFileSync(FIXTURE_PATH, 'utf8'));
    this.users = structuredClone(this.fx.users);
    this.sessions.clear();
    this.refreshIndex.clear();
    this.tempTokens.clear();
    this.accessTtlSeconds = 3600;
    this.seq = 1000;
    this.data = structuredClone(this.fx);
    for (const hook of this.resetHooks ?? []) hook();
    this.sessionsChanged();
  }

  /**
   * Keeps the sessions and their refresh tokens in a file from now on, starting from what it holds: the
   * hosted service outlives its own restarts, and so do the sign-ins made against this one.
   */
  keepSessionsIn(file: string) {
    this.sessionsFile = file;
    if (!existsSync(file)) return this.sessionsChanged();
    try {
      const kept = JSON.parse(readFileSync(file, 'utf8')) as { sessions?: Session[] };
      for (const s of kept.sessions ?? []) {
        if (!s || typeof s.id !== 'string' || typeof s.refreshToken !== 'string') continue;
        this.sessions.set(s.id, s);
        this.refreshIndex.set(s.refreshToken, s.id);
      }
    } catch (e) {
      console.error(`[devstack] ignoring unreadable ${file}: ${(e as Error).message}`);
    }
  }

  /** Called after every change to a session (created, revoked, moved to another organisation). */
  sessionsChanged() {
    if (!this.sessionsFile) return;
    const tmp = `${this.sessionsFile}.tmp`;
    writeFileSync(tmp, JSON.stringify({ sessions: [...this.sessions.values()] }), { mode: 0o600 });
    renameSync(tmp, this.sessionsFile);
  }

  /** Runs now and after every reset: modules that derive state (media, timers) from the fixture. */
  onReset(hook: () => void) {
    this.resetHooks.push(hook);
    hook();
  }

  nextId(prefix: string): string {
    this.seq += 1;
    return `${prefix}_${this.seq}`;
  }

  userById(id: string) {
    return this.users.find((u) => u.id === id && !u.deleted);
  }
  userByEmail(email: string) {
    return this.users.find((u) => u.email === email && !u.deleted);
  }
  org(id: string): Rec | undefined {
    return this.data.organizations.find((o: Rec) => o.id === id);
  }
  membership(user: User, orgId: string) {
    return user.memberships.find((m) => m.orgId === orgId);
  }
  extension(id: string | null | undefined): Rec | undefined {
    return id ? this.data.extensions.find((e: Rec) => e.id === id) : undefined;
  }
  extensionByNumber(number: string): Rec | undefined {
    return this.data.extensions.find((e: Rec) => e.extension === number);
  }

  /** The user record the session and sign-in endpoints answer (the client's SessionUser). */
  sessionUser(user: User, orgId: string): Rec {
    const m = this.membership(user, orgId)!;
    const org = this.org(orgId)!;
    const ext = this.extension(m.extensionId);
    return {
      id: user.id,
      email: user.email,
      firstName: user.firstName,
      lastName: user.lastName,
      name: [user.firstName, user.lastName].filter(Boolean).join(' '),
      phone: user.phone,
      avatarUrl: user.avatarUrl ?? null,
      role: m.role,
      organizationId: org.id,
      organizationName: org.name,
      subscribedProducts: [...m.products],
      enabledProducts: [...m.products],
      orgPermissions: [...m.permissions],
      extensionId: ext?.id ?? null,
      extensionNumber: ext?.extension ?? null,
      hipaaModeEnabled: !!org.hipaaModeEnabled,
      mfaEnabled: user.mfa !== 'none',
    };
  }

  availableOrganizations(user: User): Rec[] {
    return user.memberships.map((m) => {
      const org = this.org(m.orgId)!;
      return { orgId: org.id, id: org.id, name: org.name, role: m.role };
    });
  }
}

export const state = new State();
