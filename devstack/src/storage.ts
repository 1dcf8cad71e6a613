// Object storage for recordings, voicemail and fax documents; small valid files are generated on first use.
import { createHmac } from 'node:crypto';
import { storageUrl } from './config.js';
import { secrets } from './state.js';

interface StoredObject {
  data: Buffer;
  type: string;
}
const objects = new Map<string, StoredObject>();

export const storage = {
  put(bucket: string, key: string, data: Buffer, type: string) {
    objects.set(`${bucket}/${key}`, { data, type });
  },
  has(bucket: string, key: string) {
    return objects.has(`${bucket}/${key}`);
  },
  /** A time-limited address, as a hosted store hands out. */
  signedUrl(bucket: string, key: string, ttlSeconds = 900): string {
    const expires = Math.floor(Date.now() / 1000) + ttlSeconds;
    const sig = createHmac('sha256', secrets.jwtSecret).update(`${bucket}/${key}:${expires}`).digest('hex').slice(0, 32);
    return `${storageUrl(bucket, key)}?X-Expires=${expires}&X-Signature=${sig}`;
  },
  get(bucket: string, key: string, q: URLSearchParams): StoredObject | 'expired' | undefined {
    const obj = objects.get(`${bucket}/${key}`);
    if (!obj) return undefined;
    const expires = Number(q.get('X-Expires'));
    const sig = q.get('X-Signature');
    const want = createHmac('sha256', secrets.jwtSecret).update(`${bucket}/${key}:${expires}`).digest('hex').slice(0, 32);
    if (!sig || sig !== want) return undefined;
    if (expires * 1000 < Date.now()) return 'expired';
    return obj;
  },
};
