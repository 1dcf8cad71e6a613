// The service's paths and bodies for every voicemail and fax call, with ids that need encoding.
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../../session/request', () => {
  const actual = jest.requireActual('../../session/request');
  return { ...actual, request: jest.fn() };
});

import { OrvikApiError, request } from '../../session/request';
import { VOICEMAIL_PIN_COPY } from '../voicemail/rules';
import { getFax, getFaxDocumentUrl, markFaxRead } from './fax';
import { deleteVoicemail, getAudioUrl, setMyVoicemailPin, setRead, syncVoicemail } from './voicemail';

const call = request as jest.Mock;
const ODD = 'vm/1?x=#2';

beforeEach(() => {
  call.mockReset();
  call.mockResolvedValue({ data: { url: 'https://voicemail.storage.localhost:8443/a.wav' } });
});

describe('paths', () => {
  it.each([
    ['audio', () => getAudioUrl(ODD), '/v2/portal/vorn/voicemail/messages/vm%2F1%3Fx%3D%232/audio', undefined],
    ['read flag', () => setRead(ODD, true), '/v2/portal/vorn/voicemail/messages/vm%2F1%3Fx%3D%232', { is_read: true }],
    ['delete', () => deleteVoicemail(ODD), '/v2/portal/vorn/voicemail/messages/vm%2F1%3Fx%3D%232', undefined],
    ['fax record', () => getFax('f/1'), '/v2/portal/vorn/fax/f%2F1', undefined],
    ['fax document', () => getFaxDocumentUrl('f/1'), '/v2/portal/vorn/fax/f%2F1/document-url', undefined],
    ['fax read', () => markFaxRead('f/1'), '/v2/portal/vorn/fax/f%2F1/read', undefined],
  ])('%s', async (_n, run, path, body) => {
    await run();
    expect(call.mock.calls[0][0]).toBe(path);
    expect(call.mock.calls[0][1]?.body).toEqual(body);
  });
});

describe('answers', () => {
  it('refuses an audio or document address that is not http(s)', async () => {
    call.mockResolvedValue({ data: { url: 'javascript:alert(1)' } });
    await expect(getAudioUrl('vm1')).rejects.toThrow('cannot be opened');
    await expect(getFaxDocumentUrl('f1')).rejects.toThrow('cannot be opened');
  });

  it('counts a 404 on delete as done and passes other failures on', async () => {
    call.mockRejectedValueOnce(new OrvikApiError('Voicemail not found', 404, 'VOICEMAIL_NOT_FOUND'));
    await expect(deleteVoicemail('vm1')).resolves.toBeUndefined();
    call.mockRejectedValueOnce(new OrvikApiError('HTTP 500', 500, 'api_error'));
    await expect(deleteVoicemail('vm1')).rejects.toThrow('HTTP 500');
  });

  it('falls back to a plain read when the sync fails', async () => {
    call.mockRejectedValueOnce(new OrvikApiError('Too many', 429, 'RATE_LIMITED'));
    call.mockResolvedValueOnce({ data: [{ id: 'vm1', isRead: false }], meta: { unreadCount: 1 } });
    await expect(syncVoicemail()).resolves.toMatchObject({ messages: [{ id: 'vm1' }], unreadCount: 1 });
    expect(call.mock.calls.map((c) => c[0])).toEqual(['/v2/portal/vorn/voicemail/sync', '/v2/portal/vorn/voicemail/messages']);
  });

  it('turns a refused PIN into its text', async () => {
    call.mockRejectedValueOnce(new OrvikApiError('HTTP 400', 400, 'api_error'));
    await expect(setMyVoicemailPin('12')).rejects.toThrow(VOICEMAIL_PIN_COPY.errorLength);
  });
});
