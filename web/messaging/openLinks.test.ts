import * as Clipboard from 'expo-clipboard';

import { infoAlert } from '../ui/alerts';
import { copyMediaLink } from './openLinks';

jest.mock('expo-clipboard', () => ({ setStringAsync: jest.fn() }));
jest.mock('../ui/alerts', () => ({ infoAlert: jest.fn() }));

const setString = Clipboard.setStringAsync as jest.Mock;
const COPIED = ['Link copied', 'The attachment link was copied to the clipboard.'];
const FAILED = ['Copy failed', 'Could not copy this link.'];

beforeEach(() => {
  setString.mockReset();
  (infoAlert as jest.Mock).mockClear();
});

it.each([
  ['the clipboard takes it', 'https://media.example.test/a.png', () => Promise.resolve(true), COPIED],
  ['the web copy answers that it failed', 'https://media.example.test/a.png', () => Promise.resolve(false), FAILED],
  ['the clipboard throws', 'https://media.example.test/a.png', () => Promise.reject(new Error('denied')), FAILED],
])('copying a link when %s says so', async (_case, url, answer, alert) => {
  setString.mockImplementation(answer);
  await copyMediaLink(url);
  expect(setString).toHaveBeenCalledWith(url);
  expect(infoAlert).toHaveBeenCalledWith(...alert);
});

it('copies no address that is not a web address', async () => {
  await copyMediaLink('javascript:alert(1)');
  expect(setString).not.toHaveBeenCalled();
  expect(infoAlert).toHaveBeenCalledWith(...FAILED);
});
