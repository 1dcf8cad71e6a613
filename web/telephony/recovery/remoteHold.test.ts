import { isRemoteHoldSdp } from './remoteHold';

const head = 'v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\n';

describe('isRemoteHoldSdp', () => {
  it.each([
    ['empty', '', false],
    ['missing', null, false],
    ['session-level sendonly, audio names no direction', `${head}a=sendonly\r\nm=audio 4000 RTP/AVP 0\r\n`, true],
    ['audio inactive', `${head}m=audio 4000 RTP/AVP 0\r\na=inactive\r\n`, true],
    ['audio sendrecv', `${head}m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n`, false],
    ['audio recvonly (we hold them)', `${head}m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n`, false],
    [
      'one of two audio sections still sendrecv',
      `${head}m=audio 4000 RTP/AVP 0\r\na=sendonly\r\nm=audio 4002 RTP/AVP 0\r\na=sendrecv\r\n`,
      false,
    ],
    ['both audio sections sendonly', `${head}m=audio 4000 RTP/AVP 0\r\na=sendonly\r\nm=audio 4002 RTP/AVP 0\r\na=inactive\r\n`, true],
    ['section direction wins over session level', `${head}a=sendonly\r\nm=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n`, false],
    ['no audio section', `${head}a=sendonly\r\nm=video 4000 RTP/AVP 96\r\na=sendonly\r\n`, false],
    ['LF line breaks and trailing blanks', 'v=0\ns=-\nm=audio 4000 RTP/AVP 0\na=sendonly  \n', true],
    ['a direction-like attribute is not a direction', `${head}m=audio 4000 RTP/AVP 0\r\na=sendonlyx\r\n`, false],
  ])('%s', (_name, sdp, held) => {
    expect(isRemoteHoldSdp(sdp)).toBe(held);
  });
});
