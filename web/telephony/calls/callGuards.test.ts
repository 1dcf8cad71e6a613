import { placeGuardedCall, type GuardDeps } from './callGuards';
import { infoAlert } from '../frame';
import { DialCancelledError } from '../line/lineReadiness';

jest.mock('../frame', () => ({
  ...jest.requireActual('../testing/frameStandIn').callFrameStandIn(),
  useHaptic: () => ({ dialpad: () => undefined }),
  usePreferences: () => ({ setPreference: () => undefined }),
}));
jest.mock('expo-router', () => ({ router: { push: jest.fn() } }));
jest.mock('../SipProvider', () => ({ useSip: jest.fn() }));

function deps(o: Partial<GuardDeps> = {}): GuardDeps & { setLastDialed: jest.Mock; openInCall: jest.Mock; makeCall: jest.Mock } {
  return {
    sipStatus: 'registered',
    makeCall: jest.fn(async () => undefined),
    isOtherTabActive: false,
    takeOverRegistration: jest.fn(),
    setLastDialed: jest.fn(),
    openInCall: jest.fn(),
    ...o,
  } as never;
}

beforeEach(() => (infoAlert as jest.Mock).mockClear());

it('places the call, stores the number as typed and opens the in-call screen', async () => {
  const d = deps();
  await placeGuardedCall('(202) 555-0143', d);
  expect(d.makeCall).toHaveBeenCalledWith('(202) 555-0143');
  expect(d.setLastDialed).toHaveBeenCalledWith('(202) 555-0143');
  expect(d.openInCall).toHaveBeenCalled();
});

it('a call refused at once (its heard wait answers that it has ended) keeps the number and opens no screen', async () => {
  const d = deps({ waitCallHeard: jest.fn(async () => false) });
  await placeGuardedCall('2025550143', d);
  expect(d.setLastDialed).toHaveBeenCalledWith('2025550143');
  expect(d.openInCall).not.toHaveBeenCalled();
  expect(infoAlert).not.toHaveBeenCalled();
});

it.each([
  [
    'the line is down',
    { sipStatus: 'error' as const },
    null,
    ['Not connected', 'SIP is not registered. Please wait a moment and try again.'],
  ],
  ['the engine refuses', {}, new Error('A call is already active'), ['Call failed', 'A call is already active']],
  ['the failure has no text', {}, new Error(''), ['Call failed', 'Could not place call']],
  ['the dial was cancelled', {}, new DialCancelledError(), null],
  [
    'the microphone is blocked',
    {},
    Object.assign(new Error('denied'), { name: 'NotAllowedError' }),
    ['Microphone blocked', expect.stringMatching(/^Your computer is blocking the microphone/)],
  ],
])('when %s: no in-call screen, last number kept', async (_n, over, failure, alert) => {
  const d = deps({ ...over, makeCall: jest.fn(async () => (failure ? Promise.reject(failure) : undefined)) });
  await placeGuardedCall('2025550143', d);
  expect(d.openInCall).not.toHaveBeenCalled();
  expect(d.setLastDialed).not.toHaveBeenCalled();
  if (alert) expect(infoAlert).toHaveBeenCalledWith(...alert);
  else expect(infoAlert).not.toHaveBeenCalled();
});

it('an emergency code while the line is down goes to the phone dialler, never to the engine', async () => {
  const d = deps({ sipStatus: 'connecting' });
  await placeGuardedCall('911', d);
  expect(d.makeCall).not.toHaveBeenCalled();
  expect(infoAlert).toHaveBeenCalledWith('Call 911 from a phone', expect.stringContaining("isn't connected on this computer"));
});
