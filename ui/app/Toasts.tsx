// The toast area: shows what the store raises. Its library comes with the first toast, which
// waits for it, or with the desk's parts, which raise some of theirs through it directly; a
// first-run page that raises none never loads it.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { onToast, type Toast } from '../store/port';
import { useMailFrame } from './mailFrame';

const ToastArea = lazy(() => import('./ToastArea').then((m) => ({ default: m.ToastArea })));

export function Toasts({ offset = 24 }: { offset?: number }) {
  const [wanted, setWanted] = useState(false);
  const waiting = useRef<Toast[]>([]);
  const deliver = useRef<((t: Toast) => void) | null>(null);

  useEffect(() => {
    const stop = onToast((t) => {
      if (deliver.current) deliver.current(t);
      else {
        waiting.current.push(t);
        setWanted(true);
      }
    });
    return stop;
  }, []);

  const connect = useCallback((show: (t: Toast) => void) => {
    waiting.current.splice(0).forEach(show);
    deliver.current = show;
    return () => {
      deliver.current = null;
    };
  }, []);

  const desk = useMailFrame() !== null;
  if (!wanted && !desk) return null;
  return (
    <Suspense fallback={null}>
      <ToastArea offset={offset} connect={connect} />
    </Suspense>
  );
}
