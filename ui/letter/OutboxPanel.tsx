// A letter still in the outbox: why it did not go out and when it tries again, or when it
// is scheduled to leave.
import { formatFullDateTime } from '../i18n';
import type { Message } from '../model/types';
import { sendFailedKey } from '../model/outbox';
import { showToast } from '../store/port';
import { useTexts } from '../views/port';
import { useLetterApi } from './port';

export function OutboxPanel({
  message,
  onClose,
  mendInWindow,
}: {
  message: Message;
  onClose(): void;
  mendInWindow: ((id: string) => Promise<boolean>) | undefined;
}) {
  const { t, language } = useTexts();
  const api = useLetterApi();
  if (message.folder !== 'outbox') return null;

  const retry = async () => {
    const answer = await api.getState().retrySend?.(message.id);
    if (!answer) return;
    if (answer.ok) showToast({ tone: 'success', title: t('compose.sent') });
    else showToast({ tone: 'error', title: t('compose.sendFailed'), description: t(sendFailedKey(answer.code)) });
  };
  // Back to the drafts and into compose, where the file can be picked again or removed; a letter
  // window has no compose of its own and hands the draft to a compose window.
  const mend = async () => {
    const s = api.getState();
    s.cancelScheduled?.([message.id]);
    if (mendInWindow && (await mendInWindow(message.id))) {
      onClose();
      return;
    }
    onClose();
    s.open(message.id);
  };
  const cancel = () => {
    api.getState().cancelScheduled?.([message.id]);
    showToast({ tone: 'info', title: t('compose.sendCancelled'), description: t('compose.sendCancelledHint') });
    onClose();
  };

  return (
    <>
      {message.sendError && (
        <section className="letter__outbox" data-testid="letter-send-error">
          <p>{t(sendFailedKey(message.sendError))}</p>
          {message.sendDetail && <small>{message.sendDetail}</small>}
          <p>
            {t('mail.sendAttempts', {
              n: message.sendAttempts ?? 1,
              when: message.sendAfter ? formatFullDateTime(message.sendAfter, language) : '—',
            })}
          </p>
          <button type="button" onClick={() => void retry()}>
            {t('compose.retrySend')}
          </button>
          <button type="button" onClick={() => void mend()} data-action="mend-outbox">
            {t('compose.mendOutbox')}
          </button>
        </section>
      )}
      {message.sendAt && (
        <section className="letter__outbox" data-testid="letter-scheduled">
          <p>{t('compose.scheduledAt', { when: formatFullDateTime(message.sendAt, language) })}</p>
          <button type="button" onClick={cancel}>
            {t('compose.cancelSend')}
          </button>
        </section>
      )}
    </>
  );
}
