import { infoAlert } from '../frame';
import { maybeHandleEmergencyDial, normalizeDialedDigits, toDialString, toSipDialTarget, wasRecentSelfHandoff } from './dialTarget';

jest.mock('../frame', () => ({ infoAlert: jest.fn(), isDesktopClass: () => true }));

describe('toSipDialTarget', () => {
  it.each([
    ['(202) 555-0143', '12025550143'],
    ['202.555.0143', '12025550143'],
    ['+1 202 555 0143', '12025550143'],
    ['1-202-555-0143', '12025550143'],
    ['2025550143', '2025550143'],
    ['+44 (0)20 7946 0958', '011442079460958'],
    ['0044 20 7946 0958', '011442079460958'],
    ['011 44 20 7946 0958', '011442079460958'],
    ['(202) 155-0143', '2021550143'],
    ['555-0143', '5550143'],
    ['*67 (202) 555-0143', '*6712025550143'],
    ['*672025550143', '*672025550143'],
    ['  bob@pbx.example ', 'bob@pbx.example'],
    ['Ext. 204', 'Ext204'],
    ['*97', '*97'],
    ['', ''],
  ])('%p → %p', (input, out) => {
    expect(toSipDialTarget(input)).toBe(out);
  });

  it('toDialString refuses what is not a public number', () => {
    expect(toDialString('1001')).toBe('');
    expect(toDialString('+44 20 7946 0958')).toBe('011442079460958');
  });
});

describe('emergency codes', () => {
  it.each([
    ['*67911', '911'],
    ['+1 911', '911'],
    ['1911', '1911'],
    ['*911', ''],
    ['9-1-1', '911'],
    [null, ''],
  ])('normalizeDialedDigits(%p) = %p', (input, out) => {
    expect(normalizeDialedDigits(input)).toBe(out);
  });

  it('hands an emergency code to the dialler unless the line is registered', async () => {
    const open = jest.fn();
    await expect(maybeHandleEmergencyDial('911', 'registered', open)).resolves.toEqual({ handled: false });
    expect(open).not.toHaveBeenCalled();
    const now = Date.now();
    await expect(maybeHandleEmergencyDial('911', 'connecting', open)).resolves.toEqual({ handled: true, code: '911', handoffOk: true });
    expect(open).toHaveBeenCalledWith('tel:911');
    expect(infoAlert).toHaveBeenCalledWith(
      'Call 911 from a phone',
      "Korvanet Orvik isn't connected on this computer, so it can't place this call. Dial 911 from a phone now.",
    );
    expect(wasRecentSelfHandoff('911', now + 30000)).toBe(true);
    expect(wasRecentSelfHandoff('911', now + 31000)).toBe(false);
    expect(wasRecentSelfHandoff('112', now)).toBe(false);
    await expect(maybeHandleEmergencyDial('2025550143', 'error', open)).resolves.toEqual({ handled: false });
  });

  it('a dialler that cannot open says so', async () => {
    const r = await maybeHandleEmergencyDial('112', 'idle', () => {
      throw new Error('no handler');
    });
    expect(r).toEqual({ handled: true, code: '112', handoffOk: false });
    expect(infoAlert).toHaveBeenCalledWith("Couldn't open your dialer", "Dial 112 directly from your phone's keypad now.");
  });
});
