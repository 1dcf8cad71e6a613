// Test switches of the SIP edge and the extensions' do-not-disturb flags. Kamailio reads them from its "sw"
// and "dnd" htables; this module writes them over JSON-RPC.
import { kamailioRpc } from './control.js';
import { ApiError, badRequest, int, str } from './http.js';
import type { Rec } from './state.js';

const CONTEXT_HEADERS: Record<string, string> = {
  version: 'X-KV-Ctx-V',
  context: 'X-KV-Call-Context',
  transferredBy: 'X-KV-Transferred-By',
  queue: 'X-KV-Queue',
  originalDid: 'X-KV-Original-DID',
};

// Values go into SIP header lines verbatim, so line breaks and control characters are refused.
const SAFE_VALUE = /^[\x20-\x7e]{0,200}$/;

function target(input: Record<string, unknown>): string {
  const ext = str(input, 'extension') ?? 'any';
  if (!/^(any|\d{1,10})$/.test(ext)) throw badRequest('VALIDATION_ERROR', 'extension must be digits or "any"');
  return ext;
}

function text(input: Record<string, unknown>, key: string, def: string): string {
  const v = str(input, key) ?? def;
  if (!SAFE_VALUE.test(v)) throw badRequest('VALIDATION_ERROR', `${key} contains characters not allowed in a SIP header`);
  return v;
}

const sets = (k: string, v: string) => kamailioRpc('htable.sets', ['sw', k, v]);
const seti = (k: string, v: number) => kamailioRpc('htable.seti', ['sw', k, v]);
const del = (k: string) => kamailioRpc('htable.delete', ['sw', k]);

export const sipControl = {
  async rejectRegister(input: Record<string, unknown>) {
    const ext = target(input);
    const code = int(input, 'code', 403, 300, 699);
    await sets(`regrejp::${ext}`, text(input, 'reason', 'Rejected'));
    await seti(`regrejn::${ext}`, int(input, 'count', 1, 1, 1000));
    await seti(`regrej::${ext}`, code);
    return { ok: true, extension: ext, code };
  },

  async dropRefreshes(input: Record<string, unknown>) {
    const ext = target(input);
    if (input.enabled === false) await del(`regdrop::${ext}`);
    else await seti(`regdrop::${ext}`, 1);
    return { ok: true, extension: ext, enabled: input.enabled !== false };
  },

  async answerCall(input: Record<string, unknown>) {
    const ext = target(input);
    const code = int(input, 'code', 486, 300, 699);
    await sets(`ansp::${ext}`, text(input, 'phrase', defaultPhrase(code)));
    await sets(`ansr::${ext}`, text(input, 'reason', `SIP;cause=${code};text="${defaultPhrase(code)}"`));
    await seti(`ans::${ext}`, code);
    return { ok: true, extension: ext, code };
  },

  async stripTelephoneEvent(input: Record<string, unknown>) {
    const ext = target(input);
    if (input.enabled === false) await del(`notelev::${ext}`);
    else await seti(`notelev::${ext}`, 1);
    return { ok: true, extension: ext, enabled: input.enabled !== false };
  },

  async callContext(input: Record<string, unknown>) {
    const ext = target(input);
    const lines: string[] = [];
    const fields = (input.headers && typeof input.headers === 'object' ? input.headers : input) as Record<string, unknown>;
    for (const [key, header] of Object.entries(CONTEXT_HEADERS)) {
      const raw = fields[key] ?? fields[header];
      if (raw === undefined || raw === null) continue;
      for (const v of Array.isArray(raw) ? raw : [raw]) {
        const value = String(v);
        if (!SAFE_VALUE.test(value)) throw badRequest('VALIDATION_ERROR', `${header} contains characters not allowed in a SIP header`);
        lines.push(`${header}: ${value}\r\n`);
      }
    }
    if (!lines.length) throw badRequest('VALIDATION_ERROR', 'no call-context header given');
    await sets(`ctx::${ext}`, lines.join(''));
    return { ok: true, extension: ext, headers: lines.map((l) => l.trim()) };
  },

  async registrations() {
    const dump = await kamailioRpc('ul.dump');
    const out: { aor: string; contact: string; instance?: string; regId?: number; expires?: number; received?: string }[] = [];
    for (const dom of dump?.Domains ?? []) {
      for (const entry of dom.Domain?.AoRs ?? []) {
        const info = entry.Info;
        for (const c of info?.Contacts ?? []) {
          const ct = c.Contact;
          out.push({
            aor: info.AoR,
            contact: ct.Address,
            instance: ct.Instance,
            regId: ct['Reg-Id'],
            expires: ct.Expires,
            received: ct.Received,
          });
        }
      }
    }
    return { registrations: out };
  },

  async reset() {
    await kamailioRpc('htable.flush', ['sw']);
    return { ok: true };
  },
};

function defaultPhrase(code: number): string {
  const phrases: Record<number, string> = {
    404: 'Not Found',
    408: 'Request Timeout',
    480: 'Temporarily Unavailable',
    484: 'Address Incomplete',
    486: 'Busy Here',
    487: 'Request Terminated',
    500: 'Server Internal Error',
    503: 'Service Unavailable',
    600: 'Busy Everywhere',
    603: 'Decline',
  };
  return phrases[code] ?? 'Rejected';
}

const EXTENSION = /^\d{1,10}$/;

/** The edge refuses INVITEs to an extension with do-not-disturb on (486), as the hosted PBX does. */
export const edgeDnd = {
  async set(extension: string, on: boolean) {
    if (!EXTENSION.test(extension)) return;
    try {
      await kamailioRpc('htable.seti', ['dnd', extension, on ? 1 : 0]);
    } catch (e) {
      throw new ApiError(503, 'SIP_EDGE_UNAVAILABLE', `The SIP edge did not take the change: ${(e as Error).message}`);
    }
  },

  /** Makes the edge's table match the extensions' flags (at start and after a reset). */
  async sync(extensions: Rec[]) {
    await kamailioRpc('htable.flush', ['dnd']);
    for (const e of extensions) {
      if (e.dndEnabled === true && EXTENSION.test(String(e.extension))) await kamailioRpc('htable.seti', ['dnd', String(e.extension), 1]);
    }
  },
};
