// The web links written in a letter's text, as cards: host without "www." and path.
import type { Message } from '../model/types';
import { webLinks, type WebLink } from '../shared/webLinks';

export type LinkCard = WebLink;

// Any http:// or https:// in lower case, even inside a word.
const LINK = /https?:\/\/[^\s<>"'`]+/g;

export function letterLinks(message: Pick<Message, 'body' | 'preview'>): LinkCard[] {
  return webLinks([...message.body, message.preview], LINK);
}
