import { useEffect, useRef, useState } from 'react';

import { alertEmergencyLinkNotConnected } from '../../calls/dialTarget';
import type { SipStatus } from '../../types';
import { planInboundDialLink, resolveInboundDialLink } from '../../dialLinks/dialLinkPlan';

// Reads a dial link handed to the dialpad route once per change of `to`/`n`. The route
// parameters are cleared at once (so a reload does not replay the link); that clearing
// re-runs this effect, so each link's wait is cancelled only by the screen unmounting.
// A link whose first plan is a prefill is final there and then: its digits are taken in the render
// that brings the link, so the dialpad is drawn with the number in that frame instead of one or two
// renders later (the clearing of the parameters, then the answer).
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
  const key = link ? `${counter}\n${link}` : '';
  const [prefilled, setPrefilled] = useState('');
  const prefilledRef = useRef(prefilled);
  prefilledRef.current = prefilled;
  if (key && key !== prefilled) {
    const plan = planInboundDialLink(link, status, Date.now());
    if (plan.kind === 'prefill') {
      setPrefilled(key);
      setDigits(plan.digits);
    }
  }

  useEffect(() => {
    if (!link) return;
    clearRef.current();
    if (prefilledRef.current === key) return;
    void resolveInboundDialLink(link, () => statusRef.current, { isCancelled: () => !mounted.current }).then(
      (plan) => {
        if (!mounted.current) return;
        if (plan.kind === 'prefill') setDigitsRef.current(plan.digits);
        else if (plan.kind === 'emergency-not-connected') alertEmergencyLinkNotConnected(plan.code);
      },
      () => undefined,
    );
  }, [link, key]);
}
