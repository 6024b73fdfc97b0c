// The letter's attachments: a heading with the count, one card each, and their total size.
import { formatBytes } from '../i18n';
import type { Message } from '../model/types';
import { useTexts } from '../views/port';
import { AttachmentOpenGate } from './AttachmentOpenGate';

export function AttachmentsSection({ message }: { message: Message }) {
  const { t } = useTexts();
  if (message.attachments.length === 0) return null;
  const total = message.attachments.reduce((n, a) => n + (Number.isFinite(a.size) ? a.size : 0), 0);
  return (
    <section className="letter__section" data-testid="letter-attachments">
      <h3 className="letter__section-title">
        {t('mail.attachments')} · {message.attachments.length}
      </h3>
      <div className="letter__attachments">
        {message.attachments.map((a) => (
          <AttachmentOpenGate key={a.id} attachment={a} message={message} size="lg" />
        ))}
      </div>
      <p className="letter__total">{formatBytes(total)}</p>
    </section>
  );
}
