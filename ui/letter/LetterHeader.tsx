// The letter's head: sender, subject, date, signature, copies, stamps and window buttons.
// Every foreign text here is drawn as text.
import type { PointerEvent as ReactPointerEvent } from 'react';
import { Avatar } from '../components/controls';
import { formatFullDateTime } from '../i18n';
import { hasThreat, stampsFor } from '../model/boxes';
import type { Message, PgpStatus } from '../model/types';
import { matchingRuleWith } from '../rules/match';
import { addressList } from '../shared/addresses';
import { StampMark } from '../views/envelope/StampMark';
import { MessageMenu } from '../views/menus/MessageMenu';
import { useMail, useTexts } from '../views/port';
import { SignatureBadge } from './SignatureBadge';

export type LetterVariant = 'sheet' | 'window';

export interface HeaderButtons {
  onClose(): void;
  onDock?(): void;
  onMinimize?(): void;
}

export function LetterHeader({
  message,
  variant,
  signature,
  buttons,
  onDragStart,
}: {
  message: Message;
  variant: LetterVariant;
  signature: PgpStatus | null;
  buttons: HeaderButtons;
  onDragStart?: (event: ReactPointerEvent) => void;
}) {
  const { t, language } = useTexts();
  const stamps = useMail((s) => s.mailbox?.stamps);
  const rules = useMail((s) => s.mailbox?.rules);
  const motifs = useMail((s) => s.mailbox?.motifs);
  const printed = stampsFor(message, stamps ?? [], 2, matchingRuleWith(rules ?? [], message, 'block-remote'), hasThreat(message));
  return (
    <MessageMenu message={message} surface="letter">
      <header className="letter__head" data-drag-region={variant === 'window' ? 'true' : undefined} onPointerDown={onDragStart}>
        <Avatar name={message.from.name || message.from.email} hue={message.from.hue} size="md" />
        <div className="letter__who">
          <h1 className="letter__subject" data-testid="letter-subject">
            {message.subject}
          </h1>
          <p className="letter__from" data-testid="letter-from">
            {message.from.name}
            {message.from.name ? ' · ' : ''}
            {message.from.email}
          </p>
          <p className="letter__date">{formatFullDateTime(message.date, language)}</p>
          <SignatureBadge status={signature} />
          {message.cc.length > 0 && (
            <p className="letter__copies">
              {t('compose.cc')}: {addressList(message.cc)}
            </p>
          )}
          {(message.bcc ?? []).length > 0 && (
            <p className="letter__copies">
              {t('compose.bcc')}: {addressList(message.bcc)}
            </p>
          )}
        </div>
        <div className="letter__stamps">
          {printed.map((s) => (
            <StampMark key={s.id} stamp={s} motifs={motifs} size="lg" />
          ))}
        </div>
        <div className="letter__window-buttons" onPointerDown={(e) => e.stopPropagation()}>
          {variant === 'sheet' ? (
            <button type="button" onClick={buttons.onClose} data-action="back">
              {t('mail.back')}
            </button>
          ) : (
            <>
              {buttons.onDock && (
                <button type="button" onClick={buttons.onDock} data-action="dock">
                  {t('mail.dock')}
                </button>
              )}
              {buttons.onMinimize && (
                <button type="button" onClick={buttons.onMinimize} data-action="minimize">
                  {t('mail.minimize')}
                </button>
              )}
              <button type="button" onClick={buttons.onClose} data-action="close">
                {t('common.close')}
              </button>
            </>
          )}
        </div>
      </header>
    </MessageMenu>
  );
}
