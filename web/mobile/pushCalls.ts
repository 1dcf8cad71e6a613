// Push-call operations in their desktop form: no push wake and no buffered calls here, so every
// one answers at once. Exports: consumePushWakePending, consumeBufferedCall,
// consumeBufferedCallByRemote, peekBufferedCallByRemote, clearPushCallBuffer.
export const consumePushWakePending = (): boolean => false;
export const consumeBufferedCall = (_callId: string): null => null;
export const consumeBufferedCallByRemote = (_remote: string): null => null;
export const peekBufferedCallByRemote = (_remote: string): null => null;
export const clearPushCallBuffer = (): void => undefined;
