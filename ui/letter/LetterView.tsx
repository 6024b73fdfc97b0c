// The reading view of one message, in the main window's sheet, in an in-app panel or in a
// letter window of its own.
import { useMemo, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { AttachmentsSection } from '../attachments/AttachmentsSection';
import { threadMessages } from '../model/search';
import type { Account, Message, ReplyKind } from '../model/types';
import { useMail, useTexts } from '../views/port';
import { LetterHtml } from './body/LetterHtml';
import { InvitationCard } from './InvitationCard';
import { LetterActions } from './LetterActions';
import { LetterChips } from './LetterChips';
import { LetterHeader, type HeaderButtons, type LetterVariant } from './LetterHeader';
import { LinkCards } from './LinkCards';
import { letterLinks } from './links';
import { OutboxPanel } from './OutboxPanel';
import { TextBody } from './TextBody';
import { htmlBody } from '../shared/body';
import { ThreadStrip } from './ThreadStrip';
import { usePgpCheck, type Verify } from './usePgpCheck';
import './letter.css';

export interface LetterViewProps extends HeaderButtons {
  message: Message;
  variant: LetterVariant;
  /** An operating-system window draws its own frame. */
  flat?: boolean;
  replyInWindow?: (kind: ReplyKind) => Promise<boolean>;
  onReplyWindowFailed?: () => void;
  /** In a window of its own, a letter taken back from the outbox is mended in a compose window: answers whether one opened. */
  mendInWindow?: (id: string) => Promise<boolean>;
  onHeaderPointerDown?: (event: ReactPointerEvent) => void;
  verify?: Verify;
}

function LetterBody({ message, account, encrypted }: { message: Message; account: Account | undefined; encrypted: boolean }) {
  const { t } = useTexts();
  const hasHtml = htmlBody(message.html) !== undefined;
  // The text/HTML choice belongs to this message only.
  const [choice, setChoice] = useState<{ id: string; text: boolean }>({ id: message.id, text: false });
  const asText = choice.id === message.id && choice.text;
  if (encrypted) {
    return (
      <section className="letter__encrypted" data-testid="letter-encrypted">
        <strong>{t('pgp.encryptedTitle')}</strong>
        <p>{t('pgp.encryptedBody')}</p>
      </section>
    );
  }
  return (
    <>
      {hasHtml && (
        <button type="button" className="letter__toggle" onClick={() => setChoice({ id: message.id, text: !asText })} data-action="text-html">
          {t(asText ? 'mail.showHtml' : 'mail.showText')}
        </button>
      )}
      <div className="letter__body">
        {hasHtml && !asText ? <LetterHtml message={message} account={account} /> : <TextBody paragraphs={message.body} inline={message.inline ?? []} />}
      </div>
    </>
  );
}

export function LetterView(props: LetterViewProps) {
  const { message, variant, flat, verify } = props;
  const mailbox = useMail((s) => s.mailbox);
  const signature = usePgpCheck(message, verify);
  const thread = useMemo(() => (mailbox ? threadMessages(mailbox, message.threadId, message.accountId) : [message]), [mailbox, message]);
  const links = useMemo(() => letterLinks(message), [message]);
  const account = mailbox?.accounts.find((a) => a.id === message.accountId) ?? null;
  const encrypted = message.signature?.state === 'encrypted';

  return (
    <article className={`letter letter--${variant}${flat ? ' letter--flat' : ''}`} data-testid="letter" data-letter={message.id}>
      <LetterHeader message={message} variant={variant} signature={signature} buttons={props} onDragStart={props.onHeaderPointerDown} />
      <div className="letter__scroll">
        <LetterChips message={message} threadSize={thread.length} />
        <ThreadStrip message={message} thread={thread} variant={variant} />
        <InvitationCard message={message} account={account} />
        <LetterBody key={message.id} message={message} account={account ?? undefined} encrypted={encrypted} />
        <AttachmentsSection message={message} />
        <LinkCards links={links} />
        <OutboxPanel message={message} onClose={props.onClose} mendInWindow={props.mendInWindow} />
      </div>
      <LetterActions
        message={message}
        variant={variant}
        onClose={props.onClose}
        replyInWindow={props.replyInWindow}
        onReplyWindowFailed={props.onReplyWindowFailed}
      />
    </article>
  );
}
