// The calendar file of a letter: at hand, or fetched from the cache or the server for synced mail.
import { useEffect, useState } from 'react';
import { attachmentBytesSource } from '../attachments/bytes';
import { fetchIcsOfMessage } from '../calendar/invitations/fetchIcs';
import { icsAttachmentOf, icsOfMessage } from '../calendar/invitations/fromMessage';
import type { Account, Message } from '../model/types';

export function useInvitationText(message: Message, account: Account | null): string | null {
  const own = icsOfMessage(message);
  const attachment = own ? undefined : icsAttachmentOf(message);
  const [fetched, setFetched] = useState<{ id: string; text: string | null } | null>(null);
  useEffect(() => {
    if (!attachment) return;
    let live = true;
    void fetchIcsOfMessage(message, account, attachmentBytesSource).then((text) => {
      if (live) setFetched({ id: message.id, text });
    });
    return () => {
      live = false;
    };
  }, [message, account, attachment]);
  return own ?? (fetched?.id === message.id ? fetched.text : null);
}
