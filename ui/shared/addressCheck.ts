// Addresses that must never reach the MIME writer or SMTP as typed.
import type { Message, Person } from '../model/types';

// Characters a typed address may hold by the loose rule but that a mail envelope cannot carry bare.
const unsafe = /[<>"()\\]/;

export function isUnsafeAddress(email: string): boolean {
  return unsafe.test(email);
}

/** The addresses of a message that cannot travel, each once, in the order they appear. */
export function unsafeAddresses(message: Pick<Message, 'from' | 'to' | 'cc' | 'bcc' | 'replyTo'>): string[] {
  const people: Person[] = [message.from, ...message.to, ...message.cc, ...(message.bcc ?? []), ...(message.replyTo ?? [])];
  return [...new Set(people.map((p) => p.email).filter(isUnsafeAddress))];
}

/** The failure a send answers for such addresses. */
export function unsafeAddressResult(addresses: readonly string[]) {
  return { ok: false as const, code: 'address', detail: addresses.join(' · ') };
}
