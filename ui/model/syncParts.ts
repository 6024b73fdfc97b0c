// A big sync answer merged and saved in parts. A save is one SQL call that holds the
// shell's line while it runs; between two smaller ones a user's change (its queued push)
// is written at once instead of waiting seconds behind the whole answer.
// Each part reads as the answer of a server that listed everything and delivered only
// some: the letters of later parts count as missing, so the account's gaps keep its
// cursors below them and a program stopped between two parts asks for them again.
import type { FolderSync } from './serverRecords';

/** About this much letter text per part: a first 200 of ordinary mail (some 3 MB) in a few parts, not a dozen. */
export const PART_BYTES = 1024 * 1024;
/** Bigger answers get bigger parts: every part costs a merge of the whole mailbox. */
export const MAX_PARTS = 64;

const weight = (message: FolderSync['messages'][number]) =>
  Math.max(message.size, (message.parsed.text?.length ?? 0) + (message.parsed.html?.length ?? 0)) + 512;

/**
 * The answer as parts to merge one after another; the last one holds the folders' own
 * missing lists. An answer within one part's budget comes back as it is.
 */
export function answerInParts(folders: readonly FolderSync[], budget = PART_BYTES): FolderSync[][] {
  const items = folders.flatMap((folder, at) => folder.messages.map((message) => ({ at, message, weight: weight(message) })));
  const total = items.reduce((sum, item) => sum + item.weight, 0);
  if (total <= budget) return [[...folders]];
  const per = Math.max(budget, Math.ceil(total / MAX_PARTS));
  // Cut where the running total crosses a multiple of the part's size: never more than MAX_PARTS.
  const cut = new Map<number, typeof items>();
  let before = 0;
  for (const item of items) {
    const k = Math.floor(before / per);
    const group = cut.get(k);
    if (group) group.push(item);
    else cut.set(k, [item]);
    before += item.weight;
  }
  const groups = [...cut.values()];
  return groups.map((group, k) => {
    const last = k === groups.length - 1;
    const later = last ? [] : groups.slice(k + 1).flat();
    return folders.map((folder, at) => {
      const part: FolderSync = { ...folder, messages: group.filter((item) => item.at === at).map((item) => item.message) };
      const undelivered = later.filter((item) => item.at === at).map((item) => item.message.uid);
      if (undelivered.length) part.missingUids = [...(folder.missingUids ?? []), ...undelivered];
      return part;
    });
  });
}
