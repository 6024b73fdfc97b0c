// A message record in the state a fresh one starts in: read, unflagged, in the inbox, with
// nothing attached. Callers give who, what and when, and whatever differs.
import type { Message } from './types';

export type MessageFields = Pick<Message, 'id' | 'accountId' | 'threadId' | 'from' | 'subject' | 'date'> & Partial<Message>;

export function newMessage(fields: MessageFields): Message {
  return {
    to: [],
    cc: [],
    bcc: [],
    preview: '',
    body: [],
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'inbox',
    labels: [],
    attachments: [],
    boardLane: 'pending',
    trackingBlocked: 0,
    isNewsletter: false,
    ...fields,
  };
}
