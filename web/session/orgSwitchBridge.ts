// What the session lends to the layers above it: the organisation switch (for notification taps)
// and the call-activity check the call engine registers (no switch during a call). The higher
// layers register into these slots, so the session never imports them.

export interface OrgSwitchBridge {
  getActiveOrgId: () => string | null;
  getAvailableOrgIds: () => string[];
  getUserId: () => string | null;
  switchOrg: (orgId: string) => Promise<unknown>;
}

let orgBridge: OrgSwitchBridge | null = null;
let callActiveCheck: (() => boolean) | null = null;
let waiters: Array<() => void> = [];

const hasActiveOrg = (b: OrgSwitchBridge | null): b is OrgSwitchBridge => {
  try {
    return !!b && !!b.getActiveOrgId();
  } catch {
    return false;
  }
};

export function registerOrgSwitchBridge(bridge: OrgSwitchBridge | null): void {
  orgBridge = bridge;
  if (hasActiveOrg(bridge) && waiters.length > 0) {
    const release = waiters;
    waiters = [];
    setTimeout(() => release.forEach((w) => w()), 0);
  }
}

export const currentOrgSwitchBridge = (): OrgSwitchBridge | null => orgBridge;

/** Resolves true once a signed-in session with an organisation is registered, false after `waitMs`. */
export function waitForActiveOrg(waitMs: number): Promise<boolean> {
  if (hasActiveOrg(orgBridge)) return Promise.resolve(true);
  return new Promise((resolve) => {
    const waiter = () => {
      clearTimeout(timer);
      resolve(true);
    };
    const timer = setTimeout(() => {
      waiters = waiters.filter((w) => w !== waiter);
      resolve(false);
    }, waitMs);
    waiters.push(waiter);
  });
}

export function registerCallActiveCheck(check: (() => boolean) | null): void {
  callActiveCheck = check;
}

export function isCallActiveNow(): boolean {
  try {
    return callActiveCheck ? callActiveCheck() === true : false;
  } catch {
    return false;
  }
}

export function __resetOrgSwitchBridgeForTests(): void {
  orgBridge = null;
  callActiveCheck = null;
  waiters = [];
}
