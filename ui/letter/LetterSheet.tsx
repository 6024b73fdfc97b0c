// The letter over the main window's desk: back, the veil and Escape close it; "s" stars it
// and "e" archives and closes it.
import { useEffect } from 'react';
import { useMail, useMailApi } from '../views/port';
import { LetterViewLater } from './LetterViewLater';
import { useLetter } from './port';

function typing(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable);
}

export function LetterSheet() {
  const api = useMailApi();
  const openId = useMail((s) => s.openId);
  const message = useMail((s) => (s.openId ? (s.mailbox?.messages.find((m) => m.id === s.openId) ?? null) : null));
  // The sheet shows once the opening delay has passed (stores without one show it at once).
  const revealed = useLetter((s) => s.revealId === undefined || s.revealId === s.openId);
  const close = () => api.getState().open(null);

  useEffect(() => {
    if (!openId) return;
    const onKey = (event: KeyboardEvent) => {
      if (typing(event.target) || event.ctrlKey || event.metaKey) return;
      const s = api.getState();
      if (event.key === 'Escape' && !s.composeOpen) {
        s.open(null);
      } else if (event.key === 's') {
        s.toggleStar(openId);
      } else if (event.key === 'e') {
        s.archive([openId]);
        s.open(null);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [api, openId]);

  if (!message || !revealed) return null;
  return (
    <>
      <div className="letter-veil" onClick={close} data-testid="letter-veil" />
      <div className="letter-sheet" data-testid="letter-sheet">
        <LetterViewLater message={message} variant="sheet" onClose={close} />
      </div>
    </>
  );
}
