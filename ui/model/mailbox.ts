// The empty mailbox, the completion every loaded mailbox goes through, the
// user as sender and the envelope paper.
import { fnv1a32, hueOf } from '../shared/fnv';
import { builtinStamps, defaultLabels } from './catalog';
import { defaultSettings, mergeSettings, type Settings } from './settings';
import type { Account, Box, Mailbox, Message, NormalMailbox, Person } from './types';

export { fnv1a32, hueOf };

export function emptyMailbox(): Mailbox {
  return {
    accounts: [],
    contacts: [],
    messages: [],
    labels: defaultLabels.map((label) => ({ ...label })),
    bundles: [],
    events: [],
    rules: [],
    stamps: builtinStamps.map((stamp) => ({ ...stamp, ...(stamp.match ? { match: { ...stamp.match } } : {}) })),
    settings: mergeSettings(undefined),
  };
}

/**
 * Owners for boxes stored without `accountId`: the account with most messages
 * in the box (the first to reach the count wins), the empty text when none.
 */
export function assignBoxOwners(boxes: readonly Box[], messages: readonly Message[]): Box[] {
  if (boxes.every((box) => 'accountId' in box)) return boxes as Box[];
  const counts = new Map<string, Map<string, number>>();
  for (const message of messages) {
    if (!message.boxId) continue;
    let perAccount = counts.get(message.boxId);
    if (!perAccount) counts.set(message.boxId, (perAccount = new Map()));
    perAccount.set(message.accountId, (perAccount.get(message.accountId) ?? 0) + 1);
  }
  return boxes.map((box) => {
    if ('accountId' in box) return box;
    let owner = '';
    let best = 0;
    // Map keeps first-seen order, so ">" lets the first to reach a count win.
    for (const [accountId, count] of counts.get(box.id) ?? []) {
      if (count > best) {
        best = count;
        owner = accountId;
      }
    }
    return { ...box, accountId: owner };
  });
}

export function normalizeMailbox(mailbox: Mailbox, now: Date = new Date()): NormalMailbox {
  const accounts = mailbox.accounts.some((account) => !account.fromName)
    ? mailbox.accounts.map((account) => (account.fromName ? account : { ...account, fromName: account.name }))
    : mailbox.accounts;
  const seenAt = now.toISOString();
  const stored = mailbox.boxes ?? [];
  const seen = stored.some((box) => !box.seenAt) ? stored.map((box) => (box.seenAt ? box : { ...box, seenAt })) : stored;
  const boxes = assignBoxOwners(seen, mailbox.messages);
  const messages = mailbox.messages.some((message) => !message.bcc)
    ? mailbox.messages.map((message) => (message.bcc ? message : { ...message, bcc: [] }))
    : mailbox.messages;
  return {
    ...mailbox,
    accounts,
    messages,
    stamps: mailbox.stamps ?? builtinStamps.map((stamp) => ({ ...stamp })),
    signatures: mailbox.signatures ?? [],
    templates: mailbox.templates ?? [],
    motifs: mailbox.motifs ?? [],
    boxes,
    settings: mergeSettings(mailbox.settings),
  };
}

export function selfPerson(account: Account): Person {
  return {
    id: `me-${account.id}`,
    name: account.fromName || account.name,
    email: account.email,
    hue: hueOf(account.email),
  };
}

export function ownAddresses(mailbox: Mailbox): string[] {
  return mailbox.accounts.map((account) => account.email);
}

/** The mailbox with another mailbox's settings; itself when they already share them. */
export function withSettingsOf<M extends Mailbox>(mailbox: M, other: Mailbox): M {
  return mailbox.settings === other.settings ? mailbox : { ...mailbox, settings: other.settings };
}

// Envelope paper.
export const paperTones = ['blanco', 'crema', 'kraft', 'canela', 'aviador'] as const;
export type PaperTone = (typeof paperTones)[number];

const paperColors: Record<PaperTone, string> = {
  blanco: 'var(--paper)',
  crema: 'var(--paper-2)',
  kraft: 'var(--paper-kraft)',
  canela: 'var(--paper-canela)',
  aviador: 'var(--paper)',
};

export function paperColor(tone: string): string {
  return paperColors[tone as PaperTone] ?? 'var(--paper)';
}

export function isAirmail(tone: string): boolean {
  return tone === 'aviador';
}

const DAY_MS = 86_400_000;

export function ageInDays(date: string, now: Date): number {
  const time = Date.parse(date);
  if (Number.isNaN(time)) return 0;
  return Math.max(0, Math.floor((now.getTime() - time) / DAY_MS));
}

export function resolveAuto<T extends string>(value: T | '' | undefined | null, fallback: T): T {
  return !value || value === 'auto' ? fallback : value;
}

export function paperOfEnvelope(message: Pick<Message, 'id' | 'date'>, settings: Partial<Settings>, now: Date): string {
  if (settings.envelopeAging) {
    return ageInDays(message.date, now) >= (settings.envelopeAgingDays ?? defaultSettings.envelopeAgingDays) ? 'canela' : 'blanco';
  }
  const chosen = settings.envelopePaper ?? 'auto';
  return chosen === 'auto' ? paperTones[fnv1a32(message.id) % paperTones.length] : chosen;
}
