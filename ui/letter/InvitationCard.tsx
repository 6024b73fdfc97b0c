// The invitation a letter carries: when and where, and the answers, which go to the organiser.
import { useMemo, useState } from 'react';
import { inviteSummary } from '../calendar/invitations/fromMessage';
import { parseInvitation } from '../calendar/ical/readInvite';
import { formatFullDateTime } from '../i18n';
import type { Account, Message } from '../model/types';
import { useMail, useMailApi, useTexts } from '../views/port';
import type { LetterActions } from './port';
import { useInvitationText } from './useInvitation';

type Answer = 'accepted' | 'tentative' | 'declined';
const answers: { answer: Answer; key: string }[] = [
  { answer: 'accepted', key: 'calendar.accept' },
  { answer: 'tentative', key: 'calendar.tentative' },
  { answer: 'declined', key: 'calendar.decline' },
];

export function InvitationCard({ message, account }: { message: Message; account: Account | null }) {
  const { t, language } = useTexts();
  const api = useMailApi();
  const ics = useInvitationText(message, account);
  const parsed = useMemo(() => (ics ? parseInvitation(ics) : null), [ics]);
  const summary = useMemo(() => inviteSummary(message, ics), [message, ics]);
  const status = useMail((s) => s.mailbox?.events.find((e) => e.linkedMessageId === message.id)?.status);
  const [state, setState] = useState<{ id: string; ask: Answer | 'add' | null; sent: boolean }>({ id: message.id, ask: null, sent: false });
  const current = state.id === message.id ? state : { id: message.id, ask: null, sent: false };
  if (!summary) return null;
  const actions = api.getState() as unknown as LetterActions;
  const canAnswer = Boolean(parsed?.organizer) && !parsed?.cancelled && Boolean(actions.answerInvitation);

  async function take(what: Answer | 'add', replace = false) {
    const outcome =
      what === 'add' ? await actions.addEventFromMessage?.(message.id, { replace }) : await actions.answerInvitation?.(message.id, what, { replace });
    setState({ id: message.id, ask: outcome === 'ask' ? what : null, sent: what !== 'add' && (outcome === 'added' || outcome === 'replaced') });
  }

  return (
    <section className="letter__invite" data-testid="letter-invite" data-invite-uid={parsed?.uid ?? ''}>
      <strong>{parsed?.cancelled ? t('invite.cancelled') : t('mail.invite')}</strong>
      <span data-testid="letter-invite-title">{summary.title}</span>
      <span>
        {formatFullDateTime(summary.start, language)}
        {summary.location ? ` · ${summary.location}` : ''}
      </span>
      {current.ask ? (
        <div className="letter__invite-ask" data-testid="letter-invite-ask">
          <span>{t('invite.otherOrganizer')}</span>
          <button type="button" onClick={() => void take(current.ask!, true)}>
            {t('invite.replace')}
          </button>
        </div>
      ) : null}
      <div className="letter__invite-actions">
        {canAnswer
          ? answers.map(({ answer, key }) => (
              <button key={answer} type="button" data-answer={answer} aria-pressed={status === answer} onClick={() => void take(answer)}>
                {t(key)}
              </button>
            ))
          : null}
        <button type="button" data-answer="add" onClick={() => void take('add')}>
          {t('mail.addToCalendar')}
        </button>
      </div>
      {current.sent ? <span data-testid="letter-invite-sent">{t('invite.answered')}</span> : null}
    </section>
  );
}
