// CRM address check, record reference, open tasks and the recording permission rule.
import { openCrmTasks } from '../screens/parts/CrmActivityPanel';
import { crmRecordRef, safeCrmAccountUrl } from './crm';
import { canRecordFrom } from '../calls/recording';

jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
jest.mock('../SipProvider', () => ({ useSip: () => ({}) }));
jest.mock('../../session/request', () => ({ request: jest.fn(), OrvikApiError: class {} }));
jest.mock('../../session/AuthProvider', () => ({ useAuth: () => ({}) }));

describe('safeCrmAccountUrl', () => {
  it.each([
    ['https://crm.example.com/accounts/42', 'https://crm.example.com/accounts/42'],
    ['  HTTPS://crm.example.com:44300/a?b=1#c  ', 'HTTPS://crm.example.com:44300/a?b=1#c'],
    ['https://crm.example.com', 'https://crm.example.com'],
    ['http://crm.example.com/a', undefined],
    ['https://crm.example.com/a b', undefined],
    ['https://crm.example.com\\a', undefined],
    ['https://user@crm.example.com/a', undefined],
    ['https://[::1]/a', undefined],
    ['https://crm.example.com:123456/a', undefined],
    ['https://-crm.example.com/a', undefined],
    ['https://crm.example.com/a\u0007', undefined],
    ['javascript:alert(1)', undefined],
    [`https://crm.example.com/${'a'.repeat(2049 - 'https://crm.example.com/'.length)}`, undefined],
    [`https://crm.example.com/${'a'.repeat(2048 - 'https://crm.example.com/'.length)}`, 'keep'],
    [42, undefined],
    ['', undefined],
  ])('%p → %p', (input, out) => {
    expect(safeCrmAccountUrl(input)).toBe(out === 'keep' ? input : out);
  });
});

it.each([
  [{ connectionId: 'c', recordType: 'contact', recordId: 'r' }, true],
  [{ connectionId: 'c', recordType: 'contact' }, false],
  [{ connectionId: ' ', recordType: 'contact', recordId: 'r' }, false],
  [undefined, false],
])('crmRecordRef(%p) exists: %p', (e, ok) => expect(!!crmRecordRef(e)).toBe(ok));

it('lists the first three open tasks and never a completed one', () => {
  const tasks = [
    { id: '1', title: 'a', status: 'Completed' },
    { id: '2', title: 'b', status: 'open' },
    { id: '3', title: 'c' },
    { id: '4', title: 'd', status: 'OPEN' },
    { id: '5', title: 'e', status: 'open' },
  ];
  expect(openCrmTasks(tasks).map((t) => t.id)).toEqual(['2', '3', '4']);
});

it.each([
  [{ canRecordOnDemand: false, userFeatures: { recordEnabled: true, recordOnDemand: true } }, false],
  [{ canRecordOnDemand: true }, true],
  [{ userFeatures: { recordEnabled: true, recordOnDemand: true } }, true],
  [{ userFeatures: { recordEnabled: true, recordOnDemand: false } }, false],
  [null, false],
])('canRecordFrom(%p) → %p', (ext, out) => expect(canRecordFrom(ext)).toBe(out));
