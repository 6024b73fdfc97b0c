import { formatDay, formatTime } from '../../i18n/dates';
import { fnv1a32 } from '../../theme/colors';
import { correspondent, readsUnread } from '../../model/ownLetters';
import type { MessageShape } from '../shapes';

const DAY = 86_400_000;

export type Paper = 'blanco' | 'crema' | 'kraft' | 'canela' | 'aviador';
export const paperTones: readonly Paper[] = ['blanco', 'crema', 'kraft', 'canela', 'aviador'];

export function paperOf(
  message: Pick<MessageShape, 'id' | 'date'>,
  settings: { envelopeAging?: boolean; envelopeAgingDays?: number; envelopePaper?: string },
  now: Date,
): Paper {
  if (settings.envelopeAging) {
    const days = Math.floor((now.getTime() - new Date(message.date).getTime()) / DAY);
    return days >= (settings.envelopeAgingDays ?? 7) ? 'canela' : 'blanco';
  }
  const paper = settings.envelopePaper || 'auto';
  if (paper === 'auto') return paperTones[fnv1a32(message.id) % 5];
  return paperTones.includes(paper as Paper) ? (paper as Paper) : 'blanco';
}

/** Whole days, rounded up, until the trash purges the message; null when it never will. */
export function trashDaysLeft(message: Pick<MessageShape, 'folder' | 'trashedAt'>, purgeDays: number, now: Date): number | null {
  if (message.folder !== 'trash' || !message.trashedAt || !(purgeDays > 0)) return null;
  const until = new Date(message.trashedAt).getTime() + purgeDays * DAY;
  return Math.ceil((until - now.getTime()) / DAY);
}

type T = (key: string, vars?: Record<string, string | number>) => string;

export function emberText(daysLeft: number, t: T): string {
  if (daysLeft <= 0) return t('trash.emberNow');
  if (daysLeft === 1) return t('trash.emberOne');
  return t('trash.emberMany', { n: daysLeft });
}

/** What a screen reader hears for an envelope. */
export function envelopeLabel(message: MessageShape, t: T, language: string, daysLeft: number | null, muted: boolean, now: Date): string {
  const date = new Date(message.date);
  const states: string[] = [];
  if (daysLeft != null) states.push(emberText(daysLeft, t));
  if (muted) states.push(t('mail.mutedShort'));
  if (message.folder === 'sent') states.push(t('folders.sent'));
  if (readsUnread(message)) states.push(t('common.unread'));
  if (message.starred) states.push(t('mail.starred'));
  if (message.priority === 'high') states.push(t('mail.priorityHigh'));
  const n = message.attachments.length;
  // The text for one already carries its count ("1 adjunto").
  if (n > 0) states.push(n === 1 ? t('mail.attachmentOne').toLowerCase() : `${n} ${t('mail.attachments').toLowerCase()}`);
  const parts = [`${whomText(message, t, (name) => name)}: ${message.subject}`, `${formatDay(date, language, now)} ${formatTime(date)}`];
  if (states.length) parts.push(states.join(', '));
  return parts.join(' · ');
}

/**
 * Whom an envelope or card names: the sender, or "Para Ana" (and how many more) on the user's own
 * letters. `short` cuts a name to what the card has room for.
 */
export function whomText(message: Pick<MessageShape, 'folder' | 'from' | 'to' | 'cc'>, t: T, short: (name: string) => string): string {
  const who = correspondent(message);
  const name = short(who.person.name || who.person.email);
  if (!who.outgoing) return name;
  return who.more > 0 ? t('mail.toWhomMore', { name, n: who.more }) : t('mail.toWhom', { name });
}

export function selectLabel(message: Pick<MessageShape, 'from' | 'subject'>, t: T): string {
  return `${t('common.select')} ${message.from.name}: ${message.subject}`;
}
