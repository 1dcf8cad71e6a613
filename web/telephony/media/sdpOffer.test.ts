import { FAKE_SDP } from '../testing/scriptedSip';
import { sdpOfferVerdict } from './sdpOffer';

const VIDEO_ONLY = 'v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n';

it.each([
  ['an audio offer', FAKE_SDP, 'ok'],
  ['audio beside video', `${VIDEO_ONLY}m=audio 9 UDP/TLS/RTP/SAVPF 0 8\r\n`, 'ok'],
  ['no body (the offer comes with our answer)', '', 'ok'],
  ['video only', VIDEO_ONLY, 'no-audio'],
  ['no media lines', 'v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n', 'no-audio'],
  ['audio refused with port 0', 'v=0\no=- 1 1 IN IP4 1.2.3.4\ns=-\nt=0 0\nm=audio 0 RTP/AVP 0\n', 'no-audio'],
  ['not SDP at all', 'hello world', 'malformed'],
  ['a line that is no SDP line', `${FAKE_SDP}garbage\r\n`, 'malformed'],
  ['a broken media line', 'v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nm=audio x RTP/AVP\r\n', 'malformed'],
  ['no origin line', 'v=0\r\ns=-\r\nm=audio 9 RTP/AVP 0\r\n', 'malformed'],
])('%s → %s', (_n, body, verdict) => {
  expect(sdpOfferVerdict(body, 'application/sdp')).toBe(verdict);
});

it('a body that is not SDP by its content type does not parse as an offer', () => {
  expect(sdpOfferVerdict(FAKE_SDP, 'text/plain')).toBe('malformed');
});
