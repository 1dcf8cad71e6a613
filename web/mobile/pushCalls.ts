// Push-call operations in their desktop form: no push wake and no buffered calls reach the page here,
// so the reads answer at once with nothing. Emptying the buffer is real (sign-out and eviction call
// it): it removes every buffered call push from web storage, behind, and answers at once.
export { clearPushCallBuffer } from '../src/services/pushCallBuffer';
export const consumePushWakePending = (): boolean => false;
export const consumeBufferedCall = (_callId: string): null => null;
export const consumeBufferedCallByRemote = (_remote: string): null => null;
export const peekBufferedCallByRemote = (_remote: string): null => null;
