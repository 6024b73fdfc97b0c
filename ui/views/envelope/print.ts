import { isSameDay } from 'date-fns';
import { enUS, es } from 'date-fns/locale';
import { formatPattern } from '../../i18n/patternFormat';
import { fnv1a32 } from '../../theme/colors';
import type { MessageShape } from '../shapes';

const localeOf = (language: string) => (language === 'es' ? es : enUS);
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

export function formatTime(date: Date, language: string): string {
  return formatPattern(date, 'HH:mm', localeOf(language));
}

/** Time of day for today, else a short date and the time. */
export function formatStamp(date: Date, language: string, now: Date): string {
  if (isSameDay(date, now)) return formatTime(date, language);
  return formatPattern(date, language === 'es' ? 'd MMM HH:mm' : 'MMM d HH:mm', localeOf(language));
}

export function formatFullDateTime(date: Date, language: string): string {
  return formatPattern(date, language === 'es' ? "EEEE d 'de' MMMM yyyy, HH:mm" : 'EEEE, MMMM d yyyy, HH:mm', localeOf(language));
}

/** Today, yesterday and tomorrow by name, the weekday for two to six days back, else a date. */
export function formatDay(date: Date, language: string, now: Date): string {
  const startOf = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const diff = Math.round((startOf(now) - startOf(date)) / DAY);
  const es_ = language === 'es';
  if (diff === 0) return es_ ? 'hoy' : 'today';
  if (diff === 1) return es_ ? 'ayer' : 'yesterday';
  if (diff === -1) return es_ ? 'mañana' : 'tomorrow';
  if (diff >= 2 && diff <= 6) return formatPattern(date, 'EEEE', localeOf(language));
  return formatPattern(date, es_ ? "d 'de' MMMM yyyy" : 'MMMM d, yyyy', localeOf(language));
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
  if (message.unread) states.push(t('common.unread'));
  if (message.starred) states.push(t('mail.starred'));
  if (message.priority === 'high') states.push(t('mail.priorityHigh'));
  const n = message.attachments.length;
  // The text for one already carries its count ("1 adjunto").
  if (n > 0) states.push(n === 1 ? t('mail.attachmentOne').toLowerCase() : `${n} ${t('mail.attachments').toLowerCase()}`);
  const parts = [`${message.from.name}: ${message.subject}`, `${formatDay(date, language, now)} ${formatTime(date, language)}`];
  if (states.length) parts.push(states.join(', '));
  return parts.join(' · ');
}

export function selectLabel(message: Pick<MessageShape, 'from' | 'subject'>, t: T): string {
  return `${t('common.select')} ${message.from.name}: ${message.subject}`;
}
