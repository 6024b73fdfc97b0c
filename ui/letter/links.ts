// The web links written in a letter's text, as cards: host without "www." and path.
import type { Message } from '../model/types';

export interface LinkCard {
  url: string;
  host: string;
  path: string;
}

export const MAX_LINKS = 6;
const LINK = /https?:\/\/[^\s<>"'`]+/g;
const TRAILING = /[.,;:!?)\]]+$/;

export function letterLinks(message: Pick<Message, 'body' | 'preview'>): LinkCard[] {
  const seen = new Set<string>();
  const cards: LinkCard[] = [];
  for (const text of [...message.body, message.preview]) {
    for (const match of text.matchAll(LINK)) {
      if (cards.length >= MAX_LINKS) return cards;
      const url = match[0].replace(TRAILING, '');
      if (seen.has(url)) continue;
      let parsed: URL;
      try {
        parsed = new URL(url);
      } catch {
        continue;
      }
      if (!parsed.hostname) continue;
      seen.add(url);
      const path = parsed.pathname === '/' ? '' : parsed.pathname.replace(/\/$/, '');
      cards.push({ url, host: parsed.hostname.replace(/^www\./, ''), path });
    }
  }
  return cards;
}
