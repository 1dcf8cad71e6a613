import { infoAlert } from '../ui/alerts';
import { copyToClipboard } from '../ui/clipboard';
import { copyMediaLink } from './openLinks';

jest.mock('../ui/clipboard', () => ({ copyToClipboard: jest.fn() }));
jest.mock('../ui/alerts', () => ({ infoAlert: jest.fn() }));

const copy = copyToClipboard as jest.Mock;
const COPIED = ['Link copied', 'The attachment link was copied to the clipboard.'];
const FAILED = ['Copy failed', 'Could not copy this link.'];

beforeEach(() => {
  copy.mockReset();
  (infoAlert as jest.Mock).mockClear();
});

it.each([
  ['the clipboard takes it', 'https://media.example.test/a.png', () => Promise.resolve(true), COPIED],
  ['the copy did not reach the clipboard', 'https://media.example.test/a.png', () => Promise.resolve(false), FAILED],
])('copying a link when %s says so', async (_case, url, answer, alert) => {
  copy.mockImplementation(answer);
  await copyMediaLink(url);
  expect(copy).toHaveBeenCalledWith(url);
  expect(infoAlert).toHaveBeenCalledWith(...alert);
});

it('copies no address that is not a web address', async () => {
  await copyMediaLink('javascript:alert(1)');
  expect(copy).not.toHaveBeenCalled();
  expect(infoAlert).toHaveBeenCalledWith(...FAILED);
});
