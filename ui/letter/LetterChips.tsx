// Labels, the one-message chip and the trackers held back.
import { labelDisplayName } from '../model/labelText';
import type { Message } from '../model/types';
import { useMail, useTexts } from '../views/port';

export function LetterChips({ message, threadSize }: { message: Message; threadSize: number }) {
  const { t } = useTexts();
  const labels = useMail((s) => s.mailbox?.labels);
  const showTracking = useMail((s) => s.mailbox?.settings.showTracking !== false);
  const tracking = showTracking && message.trackingBlocked > 0;
  if (message.labels.length === 0 && threadSize !== 1 && !tracking) return null;
  return (
    <div className="letter__chips">
      {message.labels.map((id) => {
        const label = labels?.find((l) => l.id === id);
        return (
          <span key={id} className="letter__chip" data-label={id}>
            {label ? labelDisplayName(label, t) : id}
          </span>
        );
      })}
      {threadSize === 1 && (
        <span className="letter__chip" data-chip="thread">
          1 {t('mail.inThread')}
        </span>
      )}
      {tracking && (
        <span className="letter__chip" data-chip="tracking">
          {message.trackingBlocked} {t(message.trackingBlocked === 1 ? 'mail.trackingBlockedOne' : 'mail.trackingBlocked')}
        </span>
      )}
    </div>
  );
}
