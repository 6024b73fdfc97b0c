// The toast area: shows what the store raises.
import { useEffect } from 'react';
import { toast, Toaster } from 'sonner';
import { onToast } from '../store/port';

export function Toasts({ offset = 24 }: { offset?: number }) {
  useEffect(
    () =>
      onToast((t) => {
        const show = t.tone === 'error' ? toast.error : t.tone === 'warning' ? toast.warning : t.tone === 'success' ? toast.success : toast.info;
        show(t.title, {
          ...(t.description ? { description: t.description } : {}),
          ...(t.action ? { action: { label: t.action.label, onClick: t.action.run } } : {}),
          ...(t.duration ? { duration: t.duration } : {}),
        });
      }),
    [],
  );
  return <Toaster position="bottom-right" offset={{ bottom: offset, right: 20 }} />;
}
