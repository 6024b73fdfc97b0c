// The page's transient messages. The store raises them; the app's toast area shows them.
export type ToastTone = 'success' | 'error' | 'warning' | 'info';

export interface Toast {
  id: number;
  tone: ToastTone;
  title: string;
  description?: string;
  action?: { label: string; run: () => void };
  duration?: number;
}

type Listener = (toast: Toast) => void;
const listeners = new Set<Listener>();
let nextId = 1;

/** Every toast shown so far in this window (the newest last); tests and the app read it. */
export const toastLog: Toast[] = [];

export function showToast(toast: Omit<Toast, 'id'>): Toast {
  const shown = { ...toast, id: nextId++ };
  toastLog.push(shown);
  if (toastLog.length > 50) toastLog.shift();
  for (const listener of listeners) listener(shown);
  return shown;
}

export function onToast(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
