import { useEffect, useRef } from 'react';

import { alertEmergencyLinkNotConnected } from '../../calls/dialTarget';
import type { SipStatus } from '../../types';
import { resolveInboundDialLink } from '../../dialLinks/dialLinkPlan';

// Reads a dial link handed to the dialpad route once per change of `to`/`n`. The route
// parameters are cleared at once (so a reload does not replay the link); that clearing
// re-runs this effect, so each link's wait is cancelled only by the screen unmounting.
export function useInboundDialParam(
  to: unknown,
  n: unknown,
  status: SipStatus,
  setDigits: (digits: string) => void,
  clearParams: () => void,
): void {
  const statusRef = useRef(status);
  statusRef.current = status;
  const setDigitsRef = useRef(setDigits);
  setDigitsRef.current = setDigits;
  const clearRef = useRef(clearParams);
  clearRef.current = clearParams;
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const link = typeof to === 'string' ? to : '';
  const counter = typeof n === 'string' ? n : '';
  useEffect(() => {
    if (!link) return;
    clearRef.current();
    void resolveInboundDialLink(link, () => statusRef.current, { isCancelled: () => !mounted.current }).then(
      (plan) => {
        if (!mounted.current) return;
        if (plan.kind === 'prefill') setDigitsRef.current(plan.digits);
        else if (plan.kind === 'emergency-not-connected') alertEmergencyLinkNotConnected(plan.code);
      },
      () => undefined,
    );
  }, [link, counter]);
}
