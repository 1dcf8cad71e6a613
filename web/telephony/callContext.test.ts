import { describeCallContext, parseCallContext } from './callContext';
import { headerMessage as msg } from './testing/headerMessage';

describe('call context', () => {
  const base = { 'X-KV-Ctx-V': '1', 'X-KV-Call-Context': 'queue', 'X-KV-Queue': '700', 'X-KV-Original-DID': '+12025550100' };
  it('reads a queue call with its DID', () => {
    expect(parseCallContext(msg(base))).toEqual({ context: 'queue', queue: '700', originalDid: '+12025550100' });
  });
  it.each([
    ['two X-KV-Queue headers drop the queue', { ...base, 'X-KV-Queue': ['700', '701'] }, { context: 'queue', originalDid: '+12025550100' }],
    ['a version with a trailing space drops the whole context', { ...base, 'X-KV-Ctx-V': '1 ' }, null],
    [
      'transferredBy only for transfers',
      { ...base, 'X-KV-Call-Context': 'direct', 'X-KV-Transferred-By': '1002' },
      { context: 'direct', originalDid: '+12025550100' },
    ],
  ])('%s', (_n, headers, out) => {
    expect(parseCallContext(msg(headers))).toEqual(out);
  });
  it('describes transfers and queues with looked-up names', () => {
    expect(describeCallContext({ context: 'transfer', transferredBy: '1002' }, { extensionName: () => ' Bob ' })).toBe(
      'Transferred by Bob (x1002)',
    );
    expect(
      describeCallContext(
        { context: 'queue', queue: '700' },
        {
          queueName: () => {
            throw new Error('x');
          },
        },
      ),
    ).toBe('Queue call');
    expect(describeCallContext({ context: 'ringgroup' })).toBe('Ring group call');
  });
});
