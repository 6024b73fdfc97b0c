// Which of an account's server messages share a key (the Message-ID, or without one the
// subject, date and sender): a sync joins such duplicates and looks up the letters it fetched
// by their Message-ID. Keying every message anew at each page of older mail walked the whole
// mailbox; the keys are kept for the last list asked about for each account and patched from
// the records that list and the next one do not share.
import { identityKey, remoteMessageIdOf } from './fetchedMessage';
import { messageDiff } from './messageDiff';
import type { Message } from './types';

type Keyed = Map<string, Message | Message[]>;

export interface AccountKeys {
  /** The account's server messages with this Message-ID (as `remoteMessageIdOf` gives it). */
  withMessageId(messageId: string): readonly Message[];
  /**
   * Each set of two or more of the account's server messages sharing a key, as a new array in
   * no particular order; sets by Message-ID come before those by identity.
   */
  duplicates(): Message[][];
}

const NONE: readonly Message[] = [];

class Keys implements AccountKeys {
  private readonly byMessageId: Keyed = new Map();
  private readonly byIdentity: Keyed = new Map();
  // Keys held by more than one message: duplicates are few, the keys are many.
  private readonly sharedIds = new Set<string>();
  private readonly sharedIdentities = new Set<string>();

  constructor(
    public source: readonly Message[],
    private readonly accountId: string,
  ) {
    for (const m of source) this.add(m);
  }

  withMessageId(messageId: string): readonly Message[] {
    const found = this.byMessageId.get(messageId);
    return found === undefined ? NONE : Array.isArray(found) ? found : [found];
  }

  duplicates(): Message[][] {
    const sets: Message[][] = [];
    for (const key of this.sharedIds) sets.push([...(this.byMessageId.get(key) as Message[])]);
    for (const key of this.sharedIdentities) sets.push([...(this.byIdentity.get(key) as Message[])]);
    return sets;
  }

  add(m: Message) {
    const at = this.placeOf(m);
    if (!at) return;
    const [map, shared, key] = at;
    const found = map.get(key);
    if (found === undefined) map.set(key, m);
    else if (Array.isArray(found)) found.push(m);
    else {
      map.set(key, [found, m]);
      shared.add(key);
    }
  }

  remove(m: Message) {
    const at = this.placeOf(m);
    if (!at) return;
    const [map, shared, key] = at;
    const found = map.get(key);
    if (found === m) map.delete(key);
    else if (Array.isArray(found)) {
      const i = found.indexOf(m);
      if (i < 0) return;
      found.splice(i, 1);
      if (found.length === 1) {
        map.set(key, found[0]);
        shared.delete(key);
      }
    }
  }

  private placeOf(m: Message): [Keyed, Set<string>, string] | null {
    if (m.accountId !== this.accountId || !m.remote) return null;
    const messageId = remoteMessageIdOf(m);
    return messageId ? [this.byMessageId, this.sharedIds, messageId] : [this.byIdentity, this.sharedIdentities, identityKey(m)!];
  }
}

const last = new Map<string, Keys>();

/**
 * The keys of the account's server messages in `messages`. Lists are never changed in place,
 * so the keys of the last list asked about for the account are patched for the records the
 * new list removed and added, when few; otherwise every message is keyed.
 */
export function accountKeys(messages: readonly Message[], accountId: string): AccountKeys {
  const kept = last.get(accountId);
  if (kept?.source === messages) return kept;
  const diff = kept && messageDiff(kept.source, messages, Math.max(64, messages.length >> 3));
  let keys: Keys;
  if (kept && diff) {
    for (const m of diff.removed) kept.remove(m);
    for (const m of diff.added) kept.add(m);
    kept.source = messages;
    keys = kept;
  } else keys = new Keys(messages, accountId);
  last.set(accountId, keys);
  return keys;
}
