// A notice window's payload turned back into what the cards draw. The payload crossed the
// back end, so each field is read for what it must be and nothing else.
import { languageOf, type Language } from '../i18n/lookup';
import { safeColour } from '../shared/safe';
import type { InvitationItem } from './cards/InvitationCard';
import type { Notice, NoticeContent, NoticeStyle } from './notice';

type Payload = Record<string, unknown>;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const optionalText = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);
const number = (value: unknown, low: number, high: number, fallback: number): number =>
  typeof value === 'number' && Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback;

const looks = new Set<NoticeStyle['style']>(['envelope', 'mailbox', 'ball', 'folded', 'stamp', 'minimal', 'system']);
const placements = new Set<NoticeStyle['placement']>(['bottom-right', 'bottom-left', 'top-right', 'top-left']);
const sounds = new Set<NoticeStyle['sound']>(['off', 'paper', 'chime', 'knock']);
const kinds = new Set<NoticeContent['kind']>(['message', 'summary', 'event']);

export function noticeFromPayload(p: Payload): { notice: Notice; language: Language } {
  const style = looks.has(p.style as NoticeStyle['style']) ? (p.style as NoticeStyle['style']) : 'envelope';
  const kind = kinds.has(p.kind as NoticeContent['kind']) ? (p.kind as NoticeContent['kind']) : 'message';
  const id = text(p.id);
  const look: NoticeStyle = {
    style,
    placement: placements.has(p.placement as NoticeStyle['placement']) ? (p.placement as NoticeStyle['placement']) : 'bottom-right',
    width: Math.round(number(p.width, 240, 720, 400)),
    paper: text(p.paper),
    wax: safeColour(p.wax) ?? 'var(--wax)',
    mailbox: p.mailbox === 'grey' ? 'grey' : 'brass',
    duration: Math.round(number(p.duration, 0, 8_000, 5_000)),
    sound: sounds.has(p.sound as NoticeStyle['sound']) ? (p.sound as NoticeStyle['sound']) : 'off',
    volume: number(p.volume, 0, 1, 0.6),
    stack: Math.round(number(p.stack, 1, 3, 3)),
    preview: p.previewBody !== false,
    quietFullscreen: false,
    resume: 'summary',
  };
  const content: NoticeContent = {
    key: text(p.key),
    kind,
    messageId: kind === 'message' && id && id !== 'summary' ? id : null,
    sender: text(p.sender),
    subject: text(p.subject),
    preview: text(p.preview),
    hue: typeof p.hue === 'number' && Number.isFinite(p.hue) ? p.hue : null,
    ...(p.returning === true ? { returning: true as const } : {}),
    ...(typeof p.count === 'number' ? { count: p.count } : {}),
    ...(optionalText(p.whenText) ? { when: text(p.whenText) } : {}),
    ...(optionalText(p.eventId) ? { eventId: text(p.eventId) } : {}),
    ...(optionalText(p.occurrenceStart) ? { occurrenceStart: text(p.occurrenceStart) } : {}),
    ...(optionalText(p.occurrenceEnd) ? { occurrenceEnd: text(p.occurrenceEnd) } : {}),
    ...(optionalText(p.reminderKey) ? { reminderKey: text(p.reminderKey) } : {}),
  };
  return { notice: { notice: look, content }, language: languageOf(p.language) };
}

export function invitationFromPayload(p: Payload): { item: InvitationItem; language: Language; weekStart: number; sound: string; volume: number } {
  // 0 is a week that starts on Sunday, as the calendar setting says; anything else is Monday.
  const weekStart = p.weekStart === 0 ? 0 : 1;
  return {
    item: {
      duration: Math.round(number(p.duration, 0, 8_000, 5_000)),
      content: {
        key: text(p.key),
        title: text(p.title),
        start: text(p.start),
        end: text(p.end),
        allDay: p.allDay === true,
        place: optionalText(p.place),
        detail: optionalText(p.detail),
        icon: optionalText(p.icon),
        art: optionalText(p.art) ?? 'event',
        when: optionalText(p.whenText),
        reminderKey: optionalText(p.reminderKey),
      },
    },
    language: languageOf(p.language),
    weekStart,
    sound: text(p.sound) || 'off',
    volume: number(p.volume, 0, 1, 0.6),
  };
}
