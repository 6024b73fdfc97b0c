// People who write often and are not yet in the address book.
import type { Contact, Message } from '../model/types';
import { hueOf } from './fnv';
import { contactIdOf } from './contacts';
import { foldText } from './text';

const spanish = new Intl.Collator('es');
const AUTOMATIC = /^(no-?reply|do-?not-?reply|donotreply|mailer-daemon|postmaster|bounce[s]?|notifications?|alertas?|avisos?|newsletters?)([+._-]|$)/;

export function isAutomaticSender(address: string): boolean {
  const local = address.trim().split('@')[0].toLowerCase();
  return AUTOMATIC.test(local);
}

/** How often each folded address occurs as sender, To, Cc or Bcc. */
export function addressCounts(messages: readonly Message[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const m of messages) {
    for (const p of [m.from, ...(m.to ?? []), ...(m.cc ?? []), ...(m.bcc ?? [])]) {
      if (!p?.email) continue;
      const key = foldText(p.email.trim());
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  return counts;
}

export function frequentSenders(
  contacts: readonly Contact[],
  messages: readonly Message[],
  { own = [], limit = 12 }: { own?: readonly string[]; limit?: number } = {},
): { contact: Contact; count: number }[] {
  const counts = addressCounts(messages);
  const left = new Set([...contacts.map((c) => c.email), ...own].map((a) => foldText(a.trim())));
  const out: { contact: Contact; count: number }[] = [];
  for (const m of messages) {
    const email = m.from?.email?.trim();
    if (!email) continue;
    const key = foldText(email);
    if (left.has(key) || isAutomaticSender(email)) continue;
    left.add(key);
    out.push({ contact: { id: contactIdOf(email), name: m.from.name?.trim() || email, email, hue: hueOf(email) }, count: counts.get(key) ?? 0 });
  }
  return out.sort((a, b) => b.count - a.count || spanish.compare(a.contact.name, b.contact.name)).slice(0, limit);
}
