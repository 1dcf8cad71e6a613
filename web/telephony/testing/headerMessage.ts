// Test support: a SIP message that answers getHeader and getHeaders from a table of header values.

export const headerMessage = (headers: Record<string, string | string[]>) => ({
  getHeader: (n: string) => {
    const v = headers[n];
    return Array.isArray(v) ? v[0] : v;
  },
  getHeaders: (n: string) => {
    const v = headers[n];
    return v === undefined ? [] : Array.isArray(v) ? v : [v];
  },
});
