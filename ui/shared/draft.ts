// What a compose draft holds, and its attachments as message attachments.
import type { Attachment, Draft, DraftAttachment } from '../model/types';
import { isBlank } from './text';

export function emptyDraft(accountId: string): Draft {
  return { accountId, to: '', cc: '', bcc: '', subject: '', body: '', attachments: [], inline: [] };
}

export function draftHasContent(draft: Draft): boolean {
  return (
    !isBlank(draft.to) ||
    !isBlank(draft.cc) ||
    !isBlank(draft.bcc) ||
    !isBlank(draft.subject) ||
    !isBlank(draft.body) ||
    draft.attachments.length > 0 ||
    (draft.inline?.length ?? 0) > 0
  );
}

export function attachmentsFromDraft(messageId: string, list: readonly DraftAttachment[]): Attachment[] {
  return list.map((item, n) => ({
    id: item.sourceId || `att-${messageId}-${n}`,
    name: item.name,
    mime: item.mime || 'application/octet-stream',
    size: item.size,
    kind: item.kind,
    ...(item.data ? { file: item.data } : {}),
  }));
}
