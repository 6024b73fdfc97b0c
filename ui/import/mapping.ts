// Imported mail files become messages of one account: stable ids so a second import adds
// nothing, source folders filed into boxes, and nothing from the file trusted as markup.
import { newBox } from '../model/boxes';
import { boxTones } from '../model/catalog';
import type { Attachment, Box, InlinePart, Mailbox, Message, Person } from '../model/types';
import { attachmentKind } from '../shared/attachmentKind';
import { fnvHex, hueOf } from '../shared/fnv';
import { importKey, importedMessageId } from '../shared/importId';
import { htmlBody } from '../shared/body';
import { countTracking } from '../shared/remoteRefs';
import type { AttachmentData, ImportAddress, ImportedMessage } from './types';

export interface ImportSource {
  file: string;
  index: number;
}

export interface ImportItem {
  message: Message;
  folder: string | null;
}

const replyPrefix = /^\s*(?:reenviado|reenvio|fwd|fw|re|rv|aw)(?:\[\d+\])?\s*:\s*/i;

export function importedThreadId(accountId: string, subject: string): string {
  let text = subject.trim();
  for (let i = 0; i < 5; i++) {
    const stripped = text.replace(replyPrefix, '');
    if (stripped === text) break;
    text = stripped;
  }
  const key = text.toLowerCase().replace(/\s+/g, ' ').trim() || '(sin asunto)';
  return `th-import-${fnvHex(`${accountId}\u0000${key}`)}`;
}

export function importedPerson(address: ImportAddress, key: string): Person {
  const email = address.email.trim();
  const local = email.includes('@') ? email.slice(0, email.indexOf('@')) : '';
  return {
    id: `c-${email ? email.toLowerCase() : key}`,
    name: (address.name ?? '').trim() || local || email,
    email,
    hue: hueOf(email || key),
  };
}

const placeholderSender: ImportAddress = { name: '', email: 'sin-remitente@importado' };

function importedPeople(list: readonly ImportAddress[], messageId: string): Person[] {
  return list
    .map((address, index) => ({ address, index }))
    .filter(({ address }) => address.email.trim() !== '')
    .map(({ address, index }) => importedPerson(address, `${messageId}-${index}`));
}

export function importedParagraphs(text: string): string[] {
  const pieces = text
    .replace(/\r\n/g, '\n')
    .split(/\n{2,}/)
    .map((p) => p.trim())
    .filter(Boolean);
  return pieces.length ? pieces : [''];
}

const octetStream = 'application/octet-stream';
const plainType = /^[a-zA-Z0-9!#$&^_.+-]+\/[a-zA-Z0-9!#$&^_.+-]+$/;

/** A file's media type goes into the data URL only when it is a plain type/subtype. */
export function importedDataUrl(mime: string, base64: string): string {
  const type = plainType.test(mime.trim()) ? mime.trim() : octetStream;
  return `data:${type};base64,${base64.replace(/\s+/g, '')}`;
}

function importedAttachment(messageId: string, part: AttachmentData, n: number): Attachment {
  const name = part.name.trim() || `adjunto-${n + 1}`;
  const mime = part.mime.trim() || octetStream;
  const file = importedDataUrl(mime, part.dataBase64);
  return {
    id: `${messageId}-a${n}`,
    name,
    mime,
    size: part.size,
    kind: attachmentKind(name, mime),
    file,
    ...(mime.toLowerCase().startsWith('image/') ? { preview: file } : {}),
  };
}

function importedInlinePart(messageId: string, part: AttachmentData, n: number): InlinePart {
  const mime = part.mime.trim() || 'image/png';
  return {
    id: (part.cid ?? '').trim() || `${messageId}-i${n}`,
    name: part.name.trim() || `imagen-${n + 1}`,
    mime,
    size: part.size,
    data: importedDataUrl(mime, part.dataBase64),
  };
}

function firstWords(text: string | null, count: number): string {
  return (text ?? '').split(/\s+/).filter(Boolean).slice(0, count).join(' ');
}

/**
 * The message of an imported one. `stored` looks up a message already held under an id,
 * so that a hash clash with another message gets the long id instead of being skipped.
 */
export function messageFromImport(
  imported: ImportedMessage,
  options: { accountId: string; source: ImportSource; now: Date; stored?: (id: string) => Message | undefined },
): Message {
  const { accountId, source, now } = options;
  const id = importedMessageId(importKey(source, imported.messageId ?? undefined), options.stored ?? (() => undefined));
  const sender = imported.from.find((a) => a.email.trim() !== '') ?? placeholderSender;
  const replyTo = importedPeople(imported.replyTo ?? [], id);
  const inline = (imported.inline ?? []).map((part, n) => importedInlinePart(id, part, n));
  const html = htmlBody(imported.html);
  return {
    id,
    accountId,
    threadId: importedThreadId(accountId, imported.subject),
    from: importedPerson(sender, `${id}-from`),
    to: importedPeople(imported.to ?? [], id),
    cc: importedPeople(imported.cc ?? [], id),
    bcc: importedPeople(imported.bcc ?? [], id),
    ...(replyTo.length ? { replyTo } : {}),
    subject: imported.subject.trim(),
    preview: imported.preview.trim() || firstWords(imported.text, 24),
    body: importedParagraphs(imported.text ?? imported.html ?? ''),
    ...(html ? { html } : {}),
    date: imported.date?.trim() || now.toISOString(),
    unread: false,
    starred: false,
    priority: 'normal',
    folder: 'inbox',
    labels: [],
    attachments: (imported.attachments ?? []).map((part, n) => importedAttachment(id, part, n)),
    ...(inline.length ? { inline } : {}),
    boardLane: 'pending',
    trackingBlocked: countTracking(html),
    isNewsletter: false,
    ...(imported.pgp ? { pgp: imported.pgp } : {}),
    ...(imported.signature ? { signature: imported.signature } : {}),
  };
}

export interface ImportMerge {
  mailbox: Mailbox;
  tally: { added: number; skipped: number };
  boxes: Box[];
}

export function mergeImportedMessages(mailbox: Mailbox, items: readonly ImportItem[], options: { accountId: string; now: Date }): ImportMerge {
  const seen = new Set(mailbox.messages.map((m) => m.id));
  const kept: ImportItem[] = [];
  for (const item of items) {
    if (seen.has(item.message.id)) continue;
    seen.add(item.message.id);
    kept.push(item);
  }
  if (!kept.length) return { mailbox, tally: { added: 0, skipped: items.length }, boxes: [] };

  let boxes: Box[] = mailbox.boxes ?? [];
  const made: Box[] = [];
  const boxByKey = new Map<string, string>();
  for (const { folder } of kept) {
    const name = (folder ?? '').trim();
    const key = name.toLowerCase();
    if (!key || boxByKey.has(key)) continue;
    const existing = boxes.find((box) => box.name.trim().toLowerCase() === key);
    if (existing) {
      boxByKey.set(key, existing.id);
      continue;
    }
    const tone = boxTones[made.length % boxTones.length].id;
    const box = newBox(boxes, name, tone, undefined, options.accountId, options.now);
    made.push(box);
    boxes = [...boxes, box];
    boxByKey.set(key, box.id);
  }

  const added = kept.map(({ message, folder }) => {
    const boxId = boxByKey.get((folder ?? '').trim().toLowerCase());
    return boxId ? { ...message, folder: 'box' as const, boxId } : message;
  });
  return {
    mailbox: { ...mailbox, messages: [...added, ...mailbox.messages], ...(made.length ? { boxes } : {}) },
    tally: { added: kept.length, skipped: items.length - kept.length },
    boxes: made,
  };
}
