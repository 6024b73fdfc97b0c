// An invitation that arrived in a message: its text, what the letter shows, and the event it makes.
import type { Event, Message } from '../../model/types';
import { foldText } from '../../shared/text';
import { findMeetingUrl, meetingLinkOf } from '../model/meeting';
import { decodeIcsBytes } from '../ical/contentLines';
import { parseInvitation, type ParsedInvite, type Partstat } from '../ical/readInvite';

type Attachment = Message['attachments'][number];

export function isIcsAttachment(attachment: Pick<Attachment, 'name' | 'mime'>): boolean {
  return attachment.mime.toLowerCase().startsWith('text/calendar') || attachment.name.toLowerCase().endsWith('.ics');
}

function base64Bytes(base64: string): Uint8Array | null {
  try {
    const binary = atob(base64.replace(/\s+/g, ''));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

/** The text of an attachment's data: a data URL decoded, or the value itself when it is none. */
export function icsOfDataUrl(data: string): string | null {
  if (!data.startsWith('data:')) return data;
  const comma = data.indexOf(',');
  if (comma < 0) return null;
  const header = data.slice(5, comma);
  const rest = data.slice(comma + 1);
  if (!header.includes(';base64')) {
    try {
      return decodeURIComponent(rest);
    } catch {
      return rest;
    }
  }
  const bytes = base64Bytes(rest);
  return bytes && decodeIcsBytes(bytes);
}

/** Standard base64 of a file's bytes as text. */
export function icsOfBase64(base64: string): string | null {
  const bytes = base64Bytes(base64);
  return bytes && decodeIcsBytes(bytes);
}

export function icsAttachmentOf(message: Pick<Message, 'attachments'>): Attachment | undefined {
  return message.attachments.find(isIcsAttachment);
}

/** The iCalendar text a message carries with it (no server asked), or null. */
export function icsOfMessage(message: Pick<Message, 'invite' | 'attachments'>): string | null {
  if (message.invite?.ics) return message.invite.ics;
  const attachment = icsAttachmentOf(message);
  const data = attachment?.file ?? attachment?.preview;
  return data ? icsOfDataUrl(data) : null;
}

export interface InviteSummary {
  title: string;
  start: string;
  end: string;
  location: string;
}

export function inviteSummary(message: Pick<Message, 'invite' | 'attachments' | 'subject'>, ics: string | null = icsOfMessage(message)): InviteSummary | null {
  const parsed = ics ? parseInvitation(ics) : null;
  if (parsed) return { title: parsed.title || message.subject, start: parsed.start, end: parsed.end, location: parsed.location ?? '' };
  if (message.invite) {
    const { title, start, end, location } = message.invite;
    return { title, start, end, location };
  }
  return null;
}

export function ownPartstat(parsed: ParsedInvite | null, ownAddress: string): Partstat {
  if (!parsed || parsed.cancelled) return 'declined';
  const own = foldText(ownAddress.trim());
  return parsed.attendees.find((a) => foldText(a.contact.email) === own)?.partstat ?? 'invited';
}

const meetingInText = (message: Pick<Message, 'preview' | 'body'>) => {
  const url = findMeetingUrl([message.preview, ...(message.body ?? [])].join('\n'));
  return url ? meetingLinkOf(url) : null;
};

/** The event of a message's invitation; `ics` is the text when the caller fetched it already. */
export function eventFromMessage(message: Message, tint: string, ownAddress = '', ics: string | null = icsOfMessage(message)): Event | null {
  const parsed = ics ? parseInvitation(ics) : null;
  const found = meetingInText(message);
  if (parsed) {
    const own = foldText(ownAddress.trim());
    const seen = new Set<string>();
    const attendees = parsed.attendees
      .map((a) => a.contact)
      .filter((p) => {
        const folded = foldText(p.email);
        if (folded === own || seen.has(folded)) return false;
        seen.add(folded);
        return true;
      });
    const meeting = parsed.meeting ?? found;
    return {
      id: parsed.uid ? `ev-${parsed.uid}` : `ev-from-${message.id}`,
      accountId: message.accountId,
      title: parsed.title || message.subject,
      start: parsed.start,
      end: parsed.end,
      allDay: parsed.allDay,
      ...(parsed.location ? { location: parsed.location } : {}),
      ...(parsed.description ? { description: parsed.description } : {}),
      ...(parsed.recurrence ? { recurrence: parsed.recurrence } : {}),
      ...(parsed.organizer ? { organizer: parsed.organizer } : {}),
      attendees,
      tint,
      linkedMessageId: message.id,
      status: ownPartstat(parsed, ownAddress),
      reminders: [10],
      ...(meeting ? { meeting } : {}),
      ...(parsed.uid ? { icsUid: parsed.uid } : {}),
      sequence: parsed.sequence,
    };
  }
  if (message.invite) {
    return {
      id: `ev-from-${message.id}`,
      accountId: message.accountId,
      title: message.invite.title,
      start: message.invite.start,
      end: message.invite.end,
      allDay: false,
      ...(message.invite.location ? { location: message.invite.location } : {}),
      attendees: [message.from],
      tint,
      linkedMessageId: message.id,
      status: 'invited',
      reminder: 10,
      ...(found ? { meeting: found } : {}),
    };
  }
  return null;
}
