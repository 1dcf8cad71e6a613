import { findContactName, listExtensions } from './directory';
import { request } from '../../session/request';

jest.mock('../../session/request', () => ({ request: jest.fn() }));

const dir = [
  { id: 'a', extension: '0204', displayName: 'Zero Two Oh Four' },
  { id: 'b', extension: '204', displayName: 'Two Oh Four' },
  { id: 'c', extension: '1001', displayName: 'Alice' },
  { id: 'd', extension: '1002' },
  { id: 'e', extension: '1001', displayName: 'Second 1001' },
  { id: 'f', extension: '02', displayName: 'Oh Two' },
];

describe('findContactName', () => {
  it.each([
    [' 204 ', 'Two Oh Four'], // exact match wins over suffix matches
    ['+1 (555) 555-0204', 'Zero Two Oh Four'], // list order decides among suffix matches
    ['15555551001', 'Alice'],
    ['5555551001', 'Alice'],
    ['+441001', 'Alice'], // a "+" number is always matched on its tail
    ['55501001', undefined], // too short for a tail match
    ['1002', undefined], // the extension has no name
    ['1001', 'Alice'], // the first of two entries with the same number
    ['+15555551002', undefined], // the first tail match has no name; a later one does not stand in
    ['+15555550302', 'Oh Two'],
    ['', undefined],
    [null, undefined],
  ])('%p → %p', (n, out) => expect(findContactName(dir, n)).toBe(out));

  it('gives nothing before the directory has loaded', () => {
    expect(findContactName(undefined, '1001')).toBeUndefined();
  });
});

it('lists extensions from the service with 404 declared expected', async () => {
  (request as jest.Mock).mockResolvedValueOnce({ data: dir });
  await expect(listExtensions()).resolves.toEqual(dir);
  expect(request).toHaveBeenCalledWith('/v2/portal/vorn/extensions', { method: 'GET', expectedStatuses: [404] });
});
