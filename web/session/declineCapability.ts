// Whether the PBX accepts a 603 Decline from this user (SIP credentials tell).
let decline603 = false;

export function setDecline603Capability(value: unknown): void {
  decline603 = value === true;
}

export function captureDeclineCapabilityFromCredentials(data: unknown): void {
  const caps = data && typeof data === 'object' ? (data as { capabilities?: unknown }).capabilities : undefined;
  setDecline603Capability(caps && typeof caps === 'object' ? (caps as { decline603?: unknown }).decline603 : false);
}

export function resetDeclineCapability(): void {
  decline603 = false;
}

export const getUserDeclineSipCode = (): 603 | 486 => (decline603 ? 603 : 486);

export function getUserDeclineRejectOptions(): { statusCode: number; reasonPhrase: string } {
  return decline603 ? { statusCode: 603, reasonPhrase: 'Decline' } : { statusCode: 486, reasonPhrase: 'Busy Here' };
}

export function getUnansweredRejectOptions(): { statusCode: number; reasonPhrase: string } {
  return { statusCode: 480, reasonPhrase: 'Temporarily Unavailable' };
}

export function getInboundEndRejectOptions(reason: string): { statusCode: number; reasonPhrase: string } {
  return reason === 'unanswered' ? getUnansweredRejectOptions() : getUserDeclineRejectOptions();
}
