// Tokens and the sign-in, session and organisation endpoints.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import { ApiError, badRequest, envelope, forbidden, notFound, Router, str, type Ctx } from './http.js';
import { secrets, state, type User } from './state.js';

const b64url = (b: Buffer | string) => Buffer.from(b).toString('base64url');

export function signAccessToken(userId: string, orgId: string, sessionId: string): string {
  const now = Math.floor(Date.now() / 1000);
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = b64url(JSON.stringify({ sub: userId, orgId, sid: sessionId, typ: 'access', iat: now, exp: now + state.accessTtlSeconds }));
  const sig = createHmac('sha256', secrets.jwtSecret).update(`${head}.${body}`).digest('base64url');
  return `${head}.${body}.${sig}`;
}

export interface TokenIdentity {
  userId: string;
  orgId: string;
  sessionId: string;
}

/** Verifies an access token; throws a coded 401 for anything that is not a live token. */
export function verifyAccessToken(token: string | undefined): TokenIdentity {
  if (!token) throw new ApiError(401, 'TOKEN_MISSING', 'Authentication required');
  const parts = token.split('.');
  if (parts.length !== 3) throw new ApiError(401, 'TOKEN_INVALID', 'Invalid token');
  const expect = createHmac('sha256', secrets.jwtSecret).update(`${parts[0]}.${parts[1]}`).digest();
  let given: Buffer;
  try {
    given = Buffer.from(parts[2], 'base64url');
  } catch {
    throw new ApiError(401, 'TOKEN_INVALID', 'Invalid token');
  }
  if (given.length !== expect.length || !timingSafeEqual(given, expect)) throw new ApiError(401, 'TOKEN_INVALID', 'Invalid token');
  let claims: any;
  try {
    claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    throw new ApiError(401, 'TOKEN_INVALID', 'Invalid token');
  }
  if (typeof claims.exp !== 'number' || claims.exp * 1000 <= Date.now())
    throw new ApiError(401, 'TOKEN_EXPIRED', 'Session expired or invalid');
  const session = state.sessions.get(claims.sid);
  if (!session || session.revoked) throw new ApiError(401, 'TOKEN_REVOKED', 'Session expired or invalid');
  const user = state.userById(claims.sub);
  if (!user || !state.membership(user, claims.orgId)) throw new ApiError(401, 'TOKEN_REVOKED', 'Session expired or invalid');
  return { userId: claims.sub, orgId: claims.orgId, sessionId: claims.sid };
}

export function bearerOf(req: IncomingMessage): string | undefined {
  const h = req.headers.authorization;
  if (!h) return undefined;
  const m = /^Bearer\s+(\S+)$/i.exec(h);
  return m ? m[1] : '';
}

/** Identity claims of a token without checking it (for request records). */
export function peekClaims(token: string | undefined): { sub?: string; orgId?: string } | undefined {
  if (!token) return undefined;
  try {
    const c = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString('utf8'));
    return { sub: c.sub, orgId: c.orgId };
  } catch {
    return undefined;
  }
}

function newSession(user: User, orgId: string) {
  const id = `ses_${randomBytes(8).toString('hex')}`;
  const refreshToken = `rt_${randomBytes(24).toString('base64url')}`;
  state.sessions.set(id, { id, userId: user.id, orgId, refreshToken, revoked: false, createdAt: new Date().toISOString() });
  state.refreshIndex.set(refreshToken, id);
  state.sessionsChanged();
  return { token: signAccessToken(user.id, orgId, id), refreshToken };
}

const REFRESH_COOKIE = 'orvik_rt';

function refreshCookie(ctx: Ctx, value: string, maxAge: number) {
  ctx.res.setHeader('Set-Cookie', `${REFRESH_COOKIE}=${value}; Path=/v2/portal/auth; HttpOnly; Secure; SameSite=None; Max-Age=${maxAge}`);
}

function defaultOrg(user: User) {
  return user.memberships[0].orgId;
}

function signedIn(ctx: Ctx, user: User, orgId: string, extra: Record<string, unknown> = {}) {
  const { token, refreshToken } = newSession(user, orgId);
  refreshCookie(ctx, refreshToken, 30 * 86400);
  return envelope({
    token,
    refreshToken,
    tokens: { token, accessToken: token, refreshToken },
    user: state.sessionUser(user, orgId),
    availableOrganizations: state.availableOrganizations(user),
    requiresMfa: false,
    requiresMfaSetup: false,
    ...extra,
  });
}

function tempToken(user: User, orgId: string, purpose: 'mfa' | 'setup') {
  const t = `tmp_${randomBytes(18).toString('base64url')}`;
  state.tempTokens.set(t, { userId: user.id, orgId, purpose, expiresAt: Date.now() + 10 * 60_000 });
  return t;
}

function takeTemp(ctx: Ctx, purpose: 'mfa' | 'setup', consume: boolean) {
  const t = str(ctx.input, 'tempToken', { required: true })!;
  const entry = state.tempTokens.get(t);
  if (!entry || entry.purpose !== purpose || entry.expiresAt < Date.now()) {
    throw new ApiError(401, 'MFA_TOKEN_INVALID', 'Your sign-in attempt expired. Please sign in again.');
  }
  if (consume) state.tempTokens.delete(t);
  const user = state.userById(entry.userId);
  if (!user) throw new ApiError(401, 'MFA_TOKEN_INVALID', 'Your sign-in attempt expired. Please sign in again.');
  return { user, orgId: entry.orgId };
}

function challengeOrSignIn(ctx: Ctx, user: User, orgId: string) {
  if (user.mfa === 'required') {
    return envelope({ requiresMfa: true, requiresMfaSetup: false, tempToken: tempToken(user, orgId, 'mfa') });
  }
  if (user.mfa === 'setup') {
    return envelope({ requiresMfa: false, requiresMfaSetup: true, tempToken: tempToken(user, orgId, 'setup') });
  }
  return signedIn(ctx, user, orgId);
}

function codeOf(ctx: Ctx) {
  const code = str(ctx.input, 'code', { required: true })!;
  if (!/^\d{6}$/.test(code)) throw badRequest('MFA_CODE_FORMAT', 'Enter the 6-digit code.');
  return code;
}

export function registerAuth(r: Router) {
  r.post(
    'auth/mobile/login',
    (ctx) => {
      const email = str(ctx.input, 'email', { required: true, max: 320 })!;
      const password = str(ctx.input, 'password', { required: true, max: 1024 })!;
      const user = state.userByEmail(email.trim().toLowerCase());
      if (!user || password !== state.fx.password) throw new ApiError(401, 'INVALID_CREDENTIALS', 'Invalid email or password');
      return challengeOrSignIn(ctx, user, defaultOrg(user));
    },
    { open: true },
  );

  r.post(
    'auth/mobile/provision',
    (ctx) => {
      const code = str(ctx.input, 'provisionToken', { required: true, max: 512 })!;
      if (!code.startsWith('orvik:v1:')) throw badRequest('PROVISION_CODE_INVALID', 'This provisioning code is not valid.');
      const entry = state.data.provisioningCodes.find((p: any) => p.code === code);
      const user = entry && state.userById(entry.userId);
      if (!user) throw new ApiError(401, 'PROVISION_CODE_INVALID', 'This provisioning code is not valid or has expired.');
      return challengeOrSignIn(ctx, user, entry.orgId);
    },
    { open: true },
  );

  r.post(
    'auth/mobile/2fa/verify',
    (ctx) => {
      const code = codeOf(ctx);
      const { user, orgId } = takeTemp(ctx, 'mfa', false);
      if (code !== state.fx.mfa.code) throw new ApiError(401, 'MFA_CODE_INVALID', 'Invalid verification code');
      takeTemp(ctx, 'mfa', true);
      return signedIn(ctx, user, orgId);
    },
    { open: true },
  );

  r.post(
    'auth/mobile/2fa/setup-init',
    (ctx) => {
      const { user } = takeTemp(ctx, 'setup', false);
      const secret = state.fx.mfa.setupSecret as string;
      const label = encodeURIComponent(`Orvik:${user.email}`);
      const otpauth = `otpauth://totp/${label}?secret=${secret}&issuer=KORVANET`;
      return envelope({ secret, otpauthUrl: otpauth, qrCode: qrPlaceholder() });
    },
    { open: true },
  );

  r.post(
    'auth/mobile/2fa/setup-complete',
    (ctx) => {
      const secret = str(ctx.input, 'secret', { required: true })!;
      const code = codeOf(ctx);
      const { user, orgId } = takeTemp(ctx, 'setup', false);
      if (secret !== state.fx.mfa.setupSecret)
        throw badRequest('MFA_SECRET_MISMATCH', 'The setup key does not match. Start the setup again.');
      if (code !== state.fx.mfa.code) throw new ApiError(401, 'MFA_CODE_INVALID', 'Invalid verification code');
      takeTemp(ctx, 'setup', true);
      user.mfa = 'required';
      return signedIn(ctx, user, orgId, { backupCodes: [...state.fx.mfa.backupCodes] });
    },
    { open: true },
  );

  r.post(
    'auth/refresh',
    (ctx) => {
      const given = str(ctx.input, 'refreshToken', { max: 512 }) ?? cookieOf(ctx.req, REFRESH_COOKIE);
      if (!given) throw badRequest('REFRESH_TOKEN_MISSING', 'No refresh token presented');
      const sid = state.refreshIndex.get(given);
      const session = sid ? state.sessions.get(sid) : undefined;
      const user = session && state.userById(session.userId);
      if (!session || session.revoked || !user) throw new ApiError(401, 'REFRESH_TOKEN_INVALID', 'Session expired or invalid');
      // The refresh token is long-lived and never rotated; only the access token is minted again.
      const token = signAccessToken(session.userId, session.orgId, session.id);
      return { success: true, token, data: { token } };
    },
    { open: true },
  );

  r.get('auth/session', (ctx) => {
    const user = state.userById(ctx.auth!.userId)!;
    return envelope({ user: state.sessionUser(user, ctx.auth!.orgId), availableOrganizations: state.availableOrganizations(user) });
  });

  r.post('auth/switch-organization', (ctx) => {
    const orgId = str(ctx.input, 'organizationId', { required: true, max: 128 })!;
    if (!state.org(orgId)) throw notFound('Organization not found', 'ORG_NOT_FOUND');
    const user = state.userById(ctx.auth!.userId)!;
    if (!state.membership(user, orgId)) throw forbidden('ORG_ACCESS_DENIED', 'You are not a member of this organization');
    const session = state.sessions.get(ctx.auth!.sessionId)!;
    // Later refreshes mint tokens for the organisation switched to.
    session.orgId = orgId;
    state.sessionsChanged();
    const token = signAccessToken(user.id, orgId, session.id);
    return envelope({ token, organizationId: orgId, availableOrganizations: state.availableOrganizations(user) });
  });

  r.post('auth/logout', (ctx) => {
    const session = state.sessions.get(ctx.auth!.sessionId);
    if (session) session.revoked = true;
    state.sessionsChanged();
    refreshCookie(ctx, '', 0);
    return envelope({}, 'Logged out');
  });

  r.post('auth/mobile/delete-account', (ctx) => {
    const user = state.userById(ctx.auth!.userId)!;
    user.deleted = true;
    for (const s of state.sessions.values()) if (s.userId === user.id) s.revoked = true;
    state.sessionsChanged();
    return envelope({}, 'Account deleted');
  });
}

function cookieOf(req: IncomingMessage, name: string): string | undefined {
  const raw = req.headers.cookie;
  if (!raw) return undefined;
  for (const part of raw.split(';')) {
    const [k, ...v] = part.trim().split('=');
    if (k === name) return v.join('=');
  }
  return undefined;
}

// A small valid PNG (a framed square) stands in for the QR image; the secret is shown beside it.
let qrCache: string | undefined;
function qrPlaceholder(): string {
  if (!qrCache) {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="180" height="180" viewBox="0 0 21 21"><rect width="21" height="21" fill="#fff"/><path d="M1 1h7v7H1zM13 1h7v7h-7zM1 13h7v7H1z" fill="none" stroke="#000"/><path d="M3 3h3v3H3zM15 3h3v3h-3zM3 15h3v3H3zM10 10h2v2h-2zM14 14h2v2h-2zM17 11h2v2h-2z"/></svg>`;
    qrCache = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
  }
  return qrCache;
}
