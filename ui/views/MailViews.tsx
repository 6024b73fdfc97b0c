import { Board } from './board/Board';
import { Desk } from './desk/Desk';
import { useMail } from './port';
import { Timeline } from './timeline/Timeline';

/** The mail page's view, once the mailbox has an account. */
export function MailViews() {
  const view = useMail((s) => s.view);
  const hasAccounts = useMail((s) => (s.mailbox?.accounts.length ?? 0) > 0);
  if (!hasAccounts) return null;
  if (view === 'timeline') return <Timeline />;
  if (view === 'board') return <Board />;
  return <Desk />;
}
