// Sonner's toast area, in a file of its own: the toasts the store raises, shown once it is in.
import { useEffect } from 'react';
import { toast, Toaster } from 'sonner';
import type { Toast } from '../store/port';

function show(t: Toast): void {
  const tone = t.tone === 'error' ? toast.error : t.tone === 'warning' ? toast.warning : t.tone === 'success' ? toast.success : toast.info;
  tone(t.title, {
    ...(t.description ? { description: t.description } : {}),
    ...(t.action ? { action: { label: t.action.label, onClick: t.action.run } } : {}),
    ...(t.duration ? { duration: t.duration } : {}),
  });
}

/** `connect` hands over the toasts raised so far and then each new one, until the area goes. */
export function ToastArea({ offset, connect }: { offset: number; connect(show: (t: Toast) => void): () => void }) {
  // The Toaster, a child, listens from its own effect, which runs before this one.
  useEffect(() => connect(show), [connect]);
  return <Toaster position="bottom-right" offset={{ bottom: offset, right: 20 }} />;
}
