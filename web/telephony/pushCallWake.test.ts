import * as frame from './frame';
import { noteSipRegistered } from './preInvite';
import { callNotConnectedBody, foregroundCallWakeVerdict, hasFreshPushCallBuffer, notifyCallNotConnected } from './pushCallWake';

jest.mock('./frame', () => ({
  currentAppState: jest.fn(() => 'active'),
  infoAlert: jest.fn(),
  notify: jest.fn(),
  hasBufferedCall: jest.fn(async (id: string) => id === 'buffered'),
  readBufferedCall: jest.fn(async (id: string) => ({ receivedAt: Number(id) })),
}));

it.each([
  ['  Ann Lee ', 'The call from Ann Lee could not be connected. Ask the caller to try again.'],
  ['', 'The call from Unknown caller could not be connected. Ask the caller to try again.'],
  [null, 'The call from Unknown caller could not be connected. Ask the caller to try again.'],
])('callNotConnectedBody(%p)', (name, body) => expect(callNotConnectedBody(name)).toBe(body));

it('tells the user in an alert while in front, else in a notification', async () => {
  await notifyCallNotConnected('Ann');
  expect(frame.infoAlert).toHaveBeenCalledWith('Call not connected', callNotConnectedBody('Ann'));
  (frame.currentAppState as jest.Mock).mockReturnValue('background');
  await notifyCallNotConnected('Ann');
  expect(frame.notify).toHaveBeenCalledWith({ title: 'Call not connected', body: callNotConnectedBody('Ann') });
});

it('a call push in front: the registered line rings it, a buffered push already did, else it rings', async () => {
  noteSipRegistered(true);
  expect(await foregroundCallWakeVerdict('buffered')).toBe('sip-registered');
  noteSipRegistered(false);
  expect([await foregroundCallWakeVerdict('buffered'), await foregroundCallWakeVerdict('c1')]).toEqual(['already-handled', 'ring']);
});

it.each([
  ['1000', 1000 + 163_000, true],
  ['1000', 1000 + 163_001, false],
  ['1000', 999, false],
])('a push buffered at %p is fresh at %p: %p', async (id, now, fresh) => expect(await hasFreshPushCallBuffer(id, now)).toBe(fresh));
