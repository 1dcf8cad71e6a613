export const ORG_SWITCH_COPY = {
  'call-active': 'Finish your call before switching organization.',
  'signed-out': "Couldn't switch organization — please sign in again",
} as const;

export type OrgSwitchErrorCode = keyof typeof ORG_SWITCH_COPY;

export class OrgSwitchError extends Error {
  readonly code: OrgSwitchErrorCode;

  constructor(code: OrgSwitchErrorCode) {
    super(ORG_SWITCH_COPY[code]);
    this.name = 'OrgSwitchError';
    this.code = code;
  }
}

export function isOrgSwitchError(value: unknown): value is OrgSwitchError {
  return (
    value instanceof OrgSwitchError || (!!value && typeof value === 'object' && (value as { name?: unknown }).name === 'OrgSwitchError')
  );
}
