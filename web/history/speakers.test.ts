import { clockText, createSpeakerLabeler } from './speakers';

describe('createSpeakerLabeler', () => {
  const segments = [{ speaker: 'SPEAKER_01' }, { speaker: 'speaker-1' }, { speaker: 'SPEAKER_00' }, { speaker: 'SPEAKER_01' }];
  const outbound = createSpeakerLabeler(segments, { userIsCaller: true, remotePartyLabel: 'Maria Lopez' });
  const inbound = createSpeakerLabeler(segments, { userIsCaller: false, remotePartyLabel: 'Maria Lopez' });

  it.each([
    ['SPEAKER_01', 'Speaker 1', 'Speaker 1'],
    ['speaker-1', 'Speaker 2', 'Speaker 2'],
    ['SPEAKER_00', 'Speaker 3', 'Speaker 3'],
    [' speaker_01 ', 'Speaker 1', 'Speaker 1'],
    ['SPEAKER_07', null, null],
    ['caller', 'You', 'Maria Lopez'],
    ['CALLER', 'You', 'Maria Lopez'],
    ['callee', 'Maria Lopez', 'You'],
    ['  Agent Smith ', 'Agent Smith', 'Agent Smith'],
    ['   ', null, null],
    [null, null, null],
  ])('%p', (speaker, asCaller, asCallee) => {
    expect(outbound(speaker)).toBe(asCaller);
    expect(inbound(speaker)).toBe(asCallee);
  });
});

describe('clockText', () => {
  it.each([
    [0, '0:00'],
    [6.1, '0:06'],
    [65, '1:05'],
    [-3, '0:00'],
    [NaN, '0:00'],
  ])('%p', (s, want) => expect(clockText(s)).toBe(want));
});
