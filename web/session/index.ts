// Public names of the session layer for the app frame. The subsystems still reach a few of its
// modules by path (the list in layering.test.ts, which may only shrink).
export { AuthProvider, useAuth, type SessionUser } from './AuthProvider';
export { useSignInHold } from './signInHold';
export { versionLine } from './versionLine';
