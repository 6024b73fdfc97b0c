// What a notice says and looks like, and the forms the notice window and the system take.
import { lookupText, type Language } from '../i18n/lookup';
import { paperOfEnvelope } from '../model/mailbox';
import type { Message, Settings } from '../model/types';
import { waxColor } from '../theme/palette';

export interface NoticeStyle {
  style: 'system' | 'envelope' | 'mailbox' | 'ball' | 'folded' | 'stamp' | 'minimal';
  placement: Settings['notifyPlacement'];
  width: number;
  paper: string;
  wax: string;
  mailbox: 'brass' | 'grey';
  duration: number;
  sound: Settings['notifySound'];
  volume: number;
  stack: number;
  preview: boolean;
  quietFullscreen: boolean;
  resume: Settings['notifyResume'];
}

export interface NoticeContent {
  key: string;
  kind: 'message' | 'summary' | 'event';
  messageId: string | null;
  sender: string;
  subject: string;
  preview: string;
  hue: number | null;
  returning?: true;
  count?: number;
  when?: string;
  eventId?: string;
  eventIcon?: string;
  occurrenceStart?: string;
  occurrenceEnd?: string;
  eventStart?: string;
  eventEnd?: string;
  eventAllDay?: boolean;
  eventPlace?: string;
  eventDetail?: string;
  eventArt?: string;
  reminderKey?: string;
}

export interface Notice {
  notice: NoticeStyle;
  content: NoticeContent;
}

const styles = new Set<NoticeStyle['style']>(['system', 'envelope', 'mailbox', 'ball', 'folded', 'stamp', 'minimal']);
const widths: Record<string, number> = { sm: 340, md: 400, lg: 460 };

const clamp = (value: unknown, low: number, high: number, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback;

export function noticeStyleOf(settings: Settings, message?: Pick<Message, 'id' | 'date'>, now = new Date()): NoticeStyle {
  const stored = settings.notifyStyle as string;
  const style = stored === 'postcard' ? 'ball' : styles.has(stored as NoticeStyle['style']) ? (stored as NoticeStyle['style']) : 'system';
  const sample = { id: 'aviso-de-muestra', date: now.toISOString() };
  const paper = !settings.notifyPaper || settings.notifyPaper === 'auto' ? paperOfEnvelope(message ?? sample, settings, now) : settings.notifyPaper;
  return {
    style,
    placement: settings.notifyPlacement,
    width: widths[settings.notifyScale] ?? widths.md,
    paper,
    wax: waxColor(settings.notifyWax, settings.palette),
    mailbox: settings.notifyMailbox === 'grey' ? 'grey' : 'brass',
    duration: Math.round(clamp(settings.notifyDuration, 0, 8, 5) * 1000),
    sound: settings.notifySound,
    volume: clamp(settings.notifyVolume, 0, 1, 0.6),
    stack: Math.round(clamp(settings.notifyStack, 1, 3, 3)),
    preview: settings.notifyPreview,
    quietFullscreen: settings.notifyQuietFullscreen,
    resume: settings.notifyResume,
  };
}

const oneLine = (text: string) => text.replace(/\s+/g, ' ').trim();
const senderOf = (m: Pick<Message, 'from'>) => m.from.name.trim() || m.from.email;

export function messageNotice(message: Message, settings: Settings, returning = false): Notice {
  return {
    notice: noticeStyleOf(settings, message),
    content: {
      key: `msg-${message.id}`,
      kind: 'message',
      messageId: message.id,
      sender: senderOf(message),
      subject: message.subject.trim() || '…',
      preview: oneLine(message.preview),
      hue: message.from.hue,
      ...(returning ? { returning: true as const } : {}),
    },
  };
}

export const languageOfSettings = (settings: Pick<Settings, 'language'>): Language => (settings.language === 'en' ? 'en' : 'es');

export function systemNoticeText(message: { subject: string; preview: string; sender: string }, language: Language = 'es') {
  const preview = oneLine(message.preview);
  return {
    title: message.subject.trim() || (language === 'es' ? '(sin asunto)' : '(no subject)'),
    body: preview ? `${message.sender} · ${preview}` : message.sender,
  };
}

export function systemNoticeOf({ content }: Notice, settings: Settings): { title: string; body: string } {
  const language = languageOfSettings(settings);
  if (content.kind === 'summary') return { title: content.subject, body: content.preview };
  if (content.kind === 'event') return { title: content.subject, body: [content.when ?? '', content.preview].filter(Boolean).join(' · ') };
  // A message notice's subject is "…" when it had none; the system text says so in words.
  const text = systemNoticeText({ subject: content.subject === '…' ? '' : content.subject, preview: content.preview, sender: content.sender }, language);
  return content.returning ? { ...text, body: `${lookupText(language, 'notify.returning')} · ${text.body}` } : text;
}

/** The payload of the notice window; null for the system style. */
export function buildNoticePayload({ notice, content }: Notice, language: Language = 'es'): Record<string, unknown> | null {
  if (notice.style === 'system') return null;
  const payload: Record<string, unknown> = {
    id: content.messageId ?? 'summary',
    key: content.key,
    sender: content.sender,
    subject: content.subject,
    preview: content.preview,
    hue: content.hue ?? null,
    kind: content.kind,
    count: content.count,
    returning: content.returning,
    eventId: content.eventId,
    occurrenceStart: content.occurrenceStart,
    occurrenceEnd: content.occurrenceEnd,
    reminderKey: content.reminderKey,
    whenText: content.when,
    snoozeLabel: lookupText(language, 'notify.snooze5'),
    discardLabel: lookupText(language, 'notify.discard'),
    openEventLabel: lookupText(language, 'notify.openEvent'),
    style: notice.style,
    placement: notice.placement,
    paper: notice.paper,
    wax: notice.wax,
    mailbox: notice.mailbox,
    width: notice.width,
    previewBody: notice.preview,
    duration: notice.duration,
    stack: notice.stack,
    sound: notice.sound,
    volume: notice.volume,
    language,
  };
  return withoutAbsent(payload);
}

function withoutAbsent(payload: Record<string, unknown>): Record<string, unknown> {
  for (const key of Object.keys(payload)) if (payload[key] === undefined) delete payload[key];
  return payload;
}

/** The payload of the event-notice window; null without the event's start and end. */
export function buildEventNoticePayload(
  content: NoticeContent,
  settings: Pick<Settings, 'calendarWeekStart' | 'notifyVolume' | 'language'>,
  duration: number,
  sound: string,
): Record<string, unknown> | null {
  if (!content.eventStart || !content.eventEnd) return null;
  return withoutAbsent({
    key: content.key,
    reminderKey: content.reminderKey,
    title: content.subject,
    start: content.eventStart,
    end: content.eventEnd,
    allDay: !!content.eventAllDay,
    place: content.eventPlace,
    detail: content.eventDetail,
    icon: content.eventIcon,
    art: content.eventArt ?? 'event',
    whenText: content.when,
    weekStart: settings.calendarWeekStart ?? 1,
    language: languageOfSettings(settings),
    duration,
    sound,
    volume: settings.notifyVolume,
    width: 560,
  });
}
