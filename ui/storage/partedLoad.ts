// The message rows of a load read in parts, by ranges of their order key: the
// service answers each part while the page builds the one before, and no answer
// grows to the size that the shell hands out in pieces. Concatenated, the parts
// are the rows of one `ORDER BY position, rowid`.
import { messageSelect } from './loadedRows';
import type { SqlValue } from './sql';

/**
 * Rows per part: small enough that the page builds one while the service reads the next and
 * the last part left to build after the service is done is short (letters with long texts
 * make parts of several megabytes), few enough that a big mailbox stays within `maxParts`.
 */
export const loadPartRows = 500;
// Keys far apart (many letters gone, many arrivals in front) would otherwise make many near-empty parts.
const maxParts = 40;

/** The lowest and highest order key: each a look at the index (`min` and `max` together would scan). */
export const messageSpanQuery = 'SELECT (SELECT min(position) FROM messages) AS lo, (SELECT max(position) FROM messages) AS hi';

export interface MessageSpan {
  lo: number | null;
  hi: number | null;
}

export interface PartQuery {
  query: string;
  values: SqlValue[];
}

const ordered = ' ORDER BY position, rowid';

/** Every message in one statement. */
export const wholeMessageQuery: PartQuery = { query: messageSelect + ordered, values: [] };

/**
 * One query per part of about `rowsPerPart` keys: the first open below, the last
 * open above, so every row falls in exactly one whatever its key (keys may repeat,
 * leave gaps or go below zero, and may have moved since `span` was read); uneven
 * keys only make uneven parts.
 */
export function partQueries(span: MessageSpan, rowsPerPart: number = loadPartRows): PartQuery[] {
  const { lo, hi } = span;
  if (lo === null || hi === null || !(Number(hi) > Number(lo))) return [wholeMessageQuery];
  const count = Math.min(maxParts, Math.ceil((Number(hi) - Number(lo) + 1) / Math.max(1, rowsPerPart)));
  if (!(count > 1)) return [wholeMessageQuery];
  const step = (Number(hi) - Number(lo)) / count;
  const bounds: number[] = [];
  for (let i = 1; i < count; i++) {
    const bound = Math.floor(Number(lo) + i * step) + 1;
    if (bound > (bounds.at(-1) ?? -Infinity)) bounds.push(bound);
  }
  return [
    { query: `${messageSelect} WHERE position < ?${ordered}`, values: [bounds[0]] },
    ...bounds.slice(1).map((bound, i) => ({ query: `${messageSelect} WHERE position >= ? AND position < ?${ordered}`, values: [bounds[i], bound] })),
    { query: `${messageSelect} WHERE position >= ?${ordered}`, values: [bounds.at(-1)!] },
  ];
}
