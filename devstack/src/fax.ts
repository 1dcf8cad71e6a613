// The organisation's fax service: records, numbers, sending with live progress, documents in object storage.
import { ApiError, badRequest, envelope, forbidden, int, notFound, Router, str, type Ctx } from './http.js';
import { isPdf, makeEncryptedPdf, makePdf, pdfPageCount } from './media.js';
import { emitTo } from './socket.js';
import { state, type Rec } from './state.js';
import { storage } from './storage.js';

export const FAX_MAX_BYTES = 15 * 1024 * 1024;

/** What the next outbound fax(es) of an organisation do; set through the test-control interface. */
interface SendPlan {
  outcome: 'sent' | 'failed' | 'partial';
  stepMs: number;
  errorMessage: string;
  remaining: number;
}
export const faxControl = { plans: [] as SendPlan[], stepMs: 1000, generation: 0 };

state.onReset(() => {
  faxControl.plans = [];
  faxControl.stepMs = 1000;
  faxControl.generation += 1; // progress timers of faxes sent before the reset stop
  for (const f of state.data.faxes as Rec[]) {
    if (f.documentKey && !storage.has('faxes', f.documentKey)) {
      storage.put('faxes', f.documentKey, makePdf(Math.max(1, f.pages), `Fax from ${f.remoteNumber}`), 'application/pdf');
    }
  }
});

// The record as clients see it: without the service's own bookkeeping.
const view = ({ orgId: _o, pagesTotal: _p, sentBy: _s, ...f }: Rec) => ({ ...f });

function requireFax(ctx: Ctx) {
  const org = state.org(ctx.auth!.orgId);
  if (org?.features?.fax !== true) throw forbidden('FAX_NOT_ENABLED', 'Fax is not enabled for your organization');
}

function faxOf(ctx: Ctx): Rec {
  requireFax(ctx);
  const f = (state.data.faxes as Rec[]).find((x) => x.id === ctx.params.id && x.orgId === ctx.auth!.orgId);
  if (!f) throw notFound('Fax not found', 'FAX_NOT_FOUND');
  return f;
}

function changed(f: Rec) {
  emitTo({ organizationId: f.orgId }, 'fax:updated', { fax: view(f) });
}

/** Moves an outbound fax through queued → sending (page by page) → its planned outcome. */
function runProgress(f: Rec, plan: SendPlan) {
  const gen = faxControl.generation;
  const total = f.pagesTotal as number;
  const lastPage = plan.outcome === 'sent' ? total : Math.max(0, Math.min(total - 1, Math.ceil(total / 2)));
  const step = () => {
    if (gen !== faxControl.generation) return;
    if (f.status === 'queued') {
      f.status = 'sending';
      f.pages = total;
    } else if (f.pagesSent < lastPage) {
      f.pagesSent += 1;
    } else {
      f.status = plan.outcome;
      if (plan.outcome !== 'sent') f.errorMessage = plan.errorMessage;
      if (plan.outcome === 'failed') f.documentKey = null;
      delete f.pagesTotal;
      changed(f);
      return;
    }
    changed(f);
    setTimeout(step, plan.stepMs);
  };
  setTimeout(step, plan.stepMs);
}

function takePlan(): SendPlan {
  const p = faxControl.plans[0];
  if (!p) return { outcome: 'sent', stepMs: faxControl.stepMs, errorMessage: '', remaining: 0 };
  p.remaining -= 1;
  if (p.remaining <= 0) faxControl.plans.shift();
  return p;
}

export function registerFax(r: Router) {
  r.post('vorn/fax/list', (ctx) => {
    requireFax(ctx);
    const direction = str(ctx.input, 'direction');
    if (direction !== undefined && direction !== 'inbound' && direction !== 'outbound')
      throw badRequest('VALIDATION_ERROR', 'direction must be inbound or outbound');
    const limit = int(ctx.input, 'limit', 100, 1, 500);
    const records = (state.data.faxes as Rec[])
      .filter((f) => f.orgId === ctx.auth!.orgId && (!direction || f.direction === direction))
      .sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt)) || String(b.id).localeCompare(String(a.id)))
      .slice(0, limit)
      .map(view);
    return envelope({ records });
  });

  r.get('vorn/fax/numbers', (ctx) => {
    requireFax(ctx);
    return envelope((state.data.faxNumbers as Rec[]).filter((n) => n.orgId === ctx.auth!.orgId).map(({ orgId: _o, ...n }) => n));
  });

  r.post('vorn/fax/send', (ctx) => {
    requireFax(ctx);
    if (ctx.body.kind !== 'multipart') throw badRequest('VALIDATION_ERROR', 'Send the fax as multipart form data');
    const to = str(ctx.input, 'toNumber', { required: true, max: 32 })!.trim();
    if (!/^\+?\d{7,15}$/.test(to))
      throw badRequest('INVALID_FAX_NUMBER', 'Please enter a valid fax number (at least 7 digits, optionally with a leading +).');
    const fromId = str(ctx.input, 'fromNumberId', { required: true, max: 128 })!;
    const from = (state.data.faxNumbers as Rec[]).find((n) => n.id === fromId && n.orgId === ctx.auth!.orgId);
    if (!from) throw badRequest('FAX_NUMBER_UNAVAILABLE', 'You cannot send faxes from this number.');
    const file = ctx.body.files.find((f) => f.field === 'file');
    if (!file || file.size === 0) throw badRequest('FAX_FILE_MISSING', 'Please select a PDF to send.');
    if (file.size > FAX_MAX_BYTES) throw new ApiError(413, 'FAX_FILE_TOO_LARGE', 'Please select a PDF under 15 MB.');
    if (!isPdf(file.data)) throw badRequest('FAX_FILE_NOT_PDF', 'Only PDF documents can be faxed.');
    const id = state.nextId('fax');
    const documentKey = `faxes/${id}.pdf`;
    storage.put('faxes', documentKey, file.data, 'application/pdf');
    const f: Rec = {
      id,
      orgId: ctx.auth!.orgId,
      direction: 'outbound',
      status: 'queued',
      remoteNumber: to,
      localNumber: from.number,
      fileName: (file.name || 'document.pdf').slice(0, 255),
      pages: 0,
      pagesSent: 0,
      createdAt: new Date().toISOString(),
      readAt: new Date().toISOString(),
      errorMessage: null,
      documentKey,
      pagesTotal: pdfPageCount(file.data),
      sentBy: ctx.auth!.userId,
    };
    state.data.faxes.push(f);
    changed(f);
    runProgress(f, takePlan());
    return envelope(view(f));
  });

  r.get('vorn/fax/:id', (ctx) => envelope(view(faxOf(ctx))));

  r.get('vorn/fax/:id/document-url', (ctx) => {
    const f = faxOf(ctx);
    if (!f.documentKey || !storage.has('faxes', f.documentKey)) throw notFound('No document for this fax', 'FAX_DOCUMENT_NOT_FOUND');
    return envelope({ url: storage.signedUrl('faxes', f.documentKey, 3600), expiresIn: 3600 });
  });

  r.patch('vorn/fax/:id/read', (ctx) => {
    const f = faxOf(ctx);
    if (!f.readAt) {
      f.readAt = new Date().toISOString();
      changed(f);
    }
    return envelope(view(f));
  });
}

/** Test control: an inbound fax arrives (with a generated document) and the organisation hears of it. */
export function receiveFax(input: Record<string, unknown>): Rec {
  const orgId = str(input, 'organizationId') ?? 'org_acme';
  if (!state.org(orgId)) throw notFound(`No organization ${orgId}`);
  const numbers = (state.data.faxNumbers as Rec[]).filter((n) => n.orgId === orgId);
  const to = str(input, 'to') ?? numbers[0]?.number;
  if (!to) throw badRequest('VALIDATION_ERROR', 'the organization has no fax number');
  const from = str(input, 'from') ?? '+15125550999';
  if (!/^\+?\d{7,15}$/.test(from)) throw badRequest('VALIDATION_ERROR', 'from must be a fax number');
  const pages = int(input, 'pages', 1, 1, 200);
  const status = str(input, 'status') ?? 'received';
  if (!['received', 'partial', 'failed'].includes(status))
    throw badRequest('VALIDATION_ERROR', 'status must be received, partial or failed');
  const kind = str(input, 'document') ?? 'pdf';
  if (!['pdf', 'encrypted', 'not-pdf'].includes(kind)) throw badRequest('VALIDATION_ERROR', 'document must be pdf, encrypted or not-pdf');
  const id = state.nextId('fax');
  const documentKey = status === 'failed' ? null : `faxes/${id}.pdf`;
  if (documentKey) {
    const title = `Fax from ${from}`;
    // A machine that stored something else under the fax (an HTML error page, say) is served as it is.
    const data =
      kind === 'encrypted'
        ? makeEncryptedPdf(pages, title)
        : kind === 'not-pdf'
          ? Buffer.from('<html><body>Gateway error</body></html>')
          : makePdf(pages, title);
    storage.put('faxes', documentKey, data, 'application/pdf');
  }
  const f: Rec = {
    id,
    orgId,
    direction: 'inbound',
    status,
    remoteNumber: from,
    localNumber: to,
    fileName: null,
    pages,
    pagesSent: status === 'received' ? pages : Math.floor(pages / 2),
    createdAt: new Date().toISOString(),
    readAt: null,
    errorMessage: status === 'received' ? null : 'The sending machine hung up.',
    documentKey,
  };
  state.data.faxes.push(f);
  changed(f);
  return view(f);
}

export function planFaxSends(input: Record<string, unknown>) {
  const outcome = str(input, 'outcome') ?? 'sent';
  if (outcome !== 'sent' && outcome !== 'failed' && outcome !== 'partial')
    throw badRequest('VALIDATION_ERROR', 'outcome must be sent, failed or partial');
  const stepMs = int(input, 'stepMs', faxControl.stepMs, 0, 60000);
  if (input.outcome === undefined && input.count === undefined) {
    faxControl.stepMs = stepMs; // only the pace of every later send
    return { ok: true, stepMs };
  }
  faxControl.plans.push({
    outcome,
    stepMs,
    errorMessage: str(input, 'errorMessage') ?? 'The receiving fax machine did not answer.',
    remaining: int(input, 'count', 1, 1, 100),
  });
  return { ok: true, plans: faxControl.plans };
}
