import { Desk } from './desk/Desk';
import { useMail } from './port';
import { lazy, Suspense } from 'react';

// The desk is what a start shows; the timeline and the board come when first chosen.
const Timeline = lazy(() => import('./timeline/Timeline').then((m) => ({ default: m.Timeline })));
const Board = lazy(() => import('./board/Board').then((m) => ({ default: m.Board })));

/** The mail page's view, once the mailbox has an account. */
export function MailViews() {
  const view = useMail((s) => s.view);
  const hasAccounts = useMail((s) => (s.mailbox?.accounts.length ?? 0) > 0);
  if (!hasAccounts) return null;
  if (view === 'timeline' || view === 'board') return <Suspense fallback={null}>{view === 'timeline' ? <Timeline /> : <Board />}</Suspense>;
  return <Desk />;
}
