import { useEffect, useRef, useState } from 'react';
import { prefersReducedMotion } from '../../views/envelope/motion';
import { useMail } from '../../views/port';

export const SWEEP_MS = 620;

/** A band of stripes in the shown account's colour crossing the main area at each account switch. */
export function AccountSweep() {
  const pulse = useMail((s) => s.accountPulse);
  const color = useMail((s) => s.mailbox?.accounts.find((a) => a.id === s.accountId)?.color ?? null);
  const first = useRef(pulse);
  const [shown, setShown] = useState<number | null>(null);
  useEffect(() => {
    if (pulse === first.current || prefersReducedMotion()) return;
    setShown(pulse);
    const timer = setTimeout(() => setShown(null), SWEEP_MS);
    return () => clearTimeout(timer);
  }, [pulse]);
  if (shown == null) return null;
  return <div key={shown} className="sweep" data-account-sweep aria-hidden="true" style={{ '--sweep': color ?? 'var(--wax)' } as React.CSSProperties} />;
}
