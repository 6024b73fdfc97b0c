// Values that arrive from files (backups, rules, imports) end up in styles and
// image sources, so only plain colours and data URLs are let through.
import type { Mailbox } from '../model/types';
import { safeColour as colourOrFallback } from '../model/safeColour';
import { defaultSettings, type Settings } from '../model/settings';

export function safeColour(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  if (/^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)) return text;
  if (/^var\(--[a-zA-Z0-9-]+\)$/.test(text)) return text;
  return undefined;
}

export function safeDataUrl(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  return /^data:[a-zA-Z0-9!#$&^_.+-]+\/[a-zA-Z0-9!#$&^_.+-]+(?:;[a-zA-Z0-9!#$&^_.+=-]+)*,/.test(value) ? value : undefined;
}

function keepIf<T extends object, K extends keyof T>(record: T, key: K, ok: (v: unknown) => unknown): T {
  if (!(key in record) || ok(record[key]) !== undefined) return record;
  const copy = { ...record };
  delete copy[key];
  return copy;
}

const colourSettings = ['calendarWeekendColor', 'calendarSaturdayColor', 'calendarSundayColor', 'calendarHolidayColor'] as const;

function cleanSettings(settings: Settings): Settings {
  let out = settings;
  for (const key of colourSettings) {
    if (safeColour(out[key]) === undefined) out = { ...out, [key]: defaultSettings[key] };
  }
  for (const key of ['chromeColor', 'notifyWax'] as const) {
    if (out[key] !== '' && safeColour(out[key]) === undefined) out = { ...out, [key]: '' };
  }
  return out;
}

/**
 * The mailbox of a file with unsafe colours and data URLs dropped: optional
 * fields are left out, required colours fall back to a theme colour, and an
 * inline picture without a data URL is left out.
 */
export function cleanMailboxFromFile(mailbox: Mailbox): Mailbox {
  const attachment = <A extends { preview?: string; file?: string }>(a: A) => keepIf(keepIf(a, 'preview', safeDataUrl), 'file', safeDataUrl);
  const inline = <P extends { data: string }>(list: P[] | undefined) => list?.filter((p) => safeDataUrl(p.data) !== undefined);
  return {
    ...mailbox,
    accounts: mailbox.accounts.map((a) => (colourOrFallback(a.color) === a.color ? a : { ...a, color: colourOrFallback(a.color) })),
    labels: mailbox.labels.map((l) => (colourOrFallback(l.color) === l.color ? l : { ...l, color: colourOrFallback(l.color) })),
    contacts: mailbox.contacts.map((c) => keepIf(c, 'photo', safeDataUrl)),
    events: mailbox.events.map((e) => ({
      ...(safeColour(e.tint) ? e : { ...e, tint: 'var(--calendar)' }),
      ...(e.attachments ? { attachments: e.attachments.map(attachment) } : {}),
      ...(e.descriptionImages ? { descriptionImages: inline(e.descriptionImages) } : {}),
    })),
    messages: mailbox.messages.map((m) => ({
      ...m,
      attachments: m.attachments.map(attachment),
      ...(m.inline ? { inline: inline(m.inline) } : {}),
    })),
    ...(mailbox.signatures ? { signatures: mailbox.signatures.map((s) => (s.inline ? { ...s, inline: inline(s.inline) } : s)) } : {}),
    settings: cleanSettings(mailbox.settings),
  };
}
