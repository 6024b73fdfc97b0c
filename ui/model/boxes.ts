// Boxes on the desk and the stamps printed on envelopes.
import { conditionMatches } from '../rules/match';
import { boxLabelStyles, builtinMotifs, motifIconNames, motifToneColor } from './catalog';
import { assignBoxOwners } from './mailbox';
import type { Box, BoxLabelStyleId, BoxToneId, EnvelopeSize, Mailbox, Message, Motif, Point, Stamp } from './types';

export { assignBoxOwners };

export interface DeskView {
  width: number;
  left: number;
  right: number;
}

const BOX_WIDTH = 132;
const EDGE = 12;
const GRID_GAP = BOX_WIDTH + 24;
const SLOT_STEP = 148;
const defaultDesk: DeskView = { width: 1400, left: 0, right: 0 };

export function normalizeLabelStyle(style: string | undefined): BoxLabelStyleId {
  return boxLabelStyles.find((entry) => entry.id === style)?.id ?? 'clasica';
}

export function randomLabelStyle(random: () => number = Math.random): BoxLabelStyleId {
  const index = Math.min(boxLabelStyles.length - 1, Math.floor(random() * boxLabelStyles.length));
  return boxLabelStyles[index].id;
}

export function nextBoxId(boxes: readonly Box[]): string {
  const taken = new Set(boxes.map((box) => box.id));
  let n = 1;
  while (taken.has(`box-${n}`)) n++;
  return `box-${n}`;
}

export function deskColumns(view: DeskView = defaultDesk): { left: number; right: number } {
  const left = Math.max(EDGE, view.left - GRID_GAP);
  const right = Math.max(left, view.width - BOX_WIDTH - Math.max(EDGE, view.right - GRID_GAP));
  return { left, right };
}

export function freeBoxSlot(boxes: readonly Box[], view: DeskView = defaultDesk): Point {
  const { left, right } = deskColumns(view);
  const taken = new Set(boxes.map((box) => (box.at ? `${Math.round(box.at.x)},${Math.round(box.at.y)}` : '-1,-1')));
  for (let k = 0; k < 8; k++) {
    const slot = { x: k < 4 ? left : right, y: EDGE + (k % 4) * SLOT_STEP };
    if (!taken.has(`${Math.round(slot.x)},${Math.round(slot.y)}`)) return slot;
  }
  return { x: right, y: EDGE + ((boxes.length % 4) + 1) * 24 };
}

export function newBox(
  boxes: readonly Box[],
  name: string,
  tone: BoxToneId = 'kraft',
  view: DeskView = defaultDesk,
  accountId = '',
  now: Date = new Date(),
  labelStyle: string = 'clasica',
): Box {
  return {
    id: nextBoxId(boxes),
    name: name.trim() || 'Caja',
    tone,
    labelStyle: normalizeLabelStyle(labelStyle),
    accountId,
    at: freeBoxSlot(boxes, view),
    seenAt: now.toISOString(),
  };
}

function withBox(boxes: readonly Box[], id: string, change: (box: Box) => Box): Box[] {
  return boxes.map((box) => (box.id === id ? change(box) : box));
}

function dropKey<K extends keyof Box>(box: Box, key: K): Box {
  const copy = { ...box };
  delete copy[key];
  return copy;
}

export function withBoxName(boxes: readonly Box[], id: string, name: string): Box[] {
  const trimmed = name.trim();
  return trimmed ? withBox(boxes, id, (box) => ({ ...box, name: trimmed })) : (boxes as Box[]);
}

export function withBoxTone(boxes: readonly Box[], id: string, tone: BoxToneId): Box[] {
  return withBox(boxes, id, (box) => ({ ...box, tone }));
}

export function withBoxLabelStyle(boxes: readonly Box[], id: string, style: string): Box[] {
  return withBox(boxes, id, (box) => ({ ...box, labelStyle: normalizeLabelStyle(style) }));
}

export function withBoxEnvelopeSize(boxes: readonly Box[], id: string, size: EnvelopeSize | undefined | null): Box[] {
  return withBox(boxes, id, (box) => (size ? { ...box, envelopeSize: size } : dropKey(box, 'envelopeSize')));
}

export function withBoxAccount(boxes: readonly Box[], id: string, accountId: string): Box[] {
  return withBox(boxes, id, (box) => ({ ...box, accountId: accountId.trim() }));
}

export function withBoxTint(boxes: readonly Box[], id: string, tint: boolean | undefined | null): Box[] {
  return withBox(boxes, id, (box) => (typeof tint === 'boolean' ? { ...box, tint } : dropKey(box, 'tint')));
}

export function withBoxPosition(boxes: readonly Box[], id: string, at: Point): Box[] {
  return withBox(boxes, id, (box) => ({ ...box, at: { x: at.x, y: at.y } }));
}

export function markBoxSeen(boxes: readonly Box[], id: string, now: Date): Box[] {
  return withBox(boxes, id, (box) => ({ ...box, seenAt: now.toISOString() }));
}

export function backToInbox(message: Message): Message {
  const copy: Message = { ...message, folder: 'inbox' };
  delete copy.boxId;
  return copy;
}

export function dismantleBox<M extends Mailbox>(mailbox: M, id: string): M {
  return {
    ...mailbox,
    boxes: (mailbox.boxes ?? []).filter((box) => box.id !== id),
    messages: mailbox.messages.map((m) => (m.boxId === id ? backToInbox(m) : m)),
  };
}

export function putInBox<M extends Mailbox>(mailbox: M, ids: Iterable<string>, boxId: string): M {
  const set = new Set(ids);
  return {
    ...mailbox,
    messages: mailbox.messages.map((m) => {
      if (!set.has(m.id) || (m.folder === 'box' && m.boxId === boxId)) return m;
      const copy: Message = { ...m, folder: 'box', boxId };
      delete copy.snoozedUntil;
      return copy;
    }),
  };
}

export function unboxMessages<M extends Mailbox>(mailbox: M, ids: Iterable<string>): M {
  const set = new Set(ids);
  return { ...mailbox, messages: mailbox.messages.map((m) => (set.has(m.id) && m.boxId ? backToInbox(m) : m)) };
}

function boxedIds(mailbox: Mailbox, boxId: string): Set<string> {
  return new Set(mailbox.messages.filter((m) => m.boxId === boxId).map((m) => m.id));
}

export function newlyBoxedIds(before: Mailbox, after: Mailbox, boxId: string): string[] {
  const was = boxedIds(before, boxId);
  return [...boxedIds(after, boxId)].filter((id) => !was.has(id));
}

export function boxMessages(mailbox: Mailbox, boxId: string): Message[] {
  return mailbox.messages.filter((m) => m.boxId === boxId).sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

export function boxCounts(mailbox: Mailbox): Map<string, { total: number; unread: number }> {
  const counts = new Map<string, { total: number; unread: number }>();
  for (const m of mailbox.messages) {
    if (!m.boxId) continue;
    const entry = counts.get(m.boxId) ?? { total: 0, unread: 0 };
    counts.set(m.boxId, { total: entry.total + 1, unread: entry.unread + (m.unread ? 1 : 0) });
  }
  return counts;
}

export function unseenInBox(mailbox: Mailbox, box: Box): number {
  if (!box.seenAt) return 0;
  const seen = Date.parse(box.seenAt);
  return mailbox.messages.filter((m) => m.boxId === box.id && Date.parse(m.date) > seen).length;
}

// Stamps and motifs.
export const threatStampId = 'stamp-amenaza';
export const blockedStampId = 'stamp-bloqueado';

export const scanEngineLabels: Readonly<Record<string, string>> = Object.freeze({
  amsi: 'AMSI',
  clamav: 'ClamAV',
  api: 'API',
  none: '—',
});

export function flipStamp<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, stamps: mailbox.stamps.map((s) => (s.id === id ? { ...s, enabled: !s.enabled } : s)) };
}

function putById<T extends { id: string }>(list: readonly T[], item: T): T[] {
  return list.some((entry) => entry.id === item.id) ? list.map((entry) => (entry.id === item.id ? item : entry)) : [...list, item];
}

export function putStamp<M extends Mailbox>(mailbox: M, stamp: Stamp): M {
  return { ...mailbox, stamps: putById(mailbox.stamps, stamp) };
}

export function removeStamp<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, stamps: mailbox.stamps.filter((s) => s.id !== id || s.builtin) };
}

export function putMotif<M extends Mailbox>(mailbox: M, motif: Motif): M {
  return { ...mailbox, motifs: putById(mailbox.motifs ?? [], motif) };
}

export function removeMotif<M extends Mailbox>(mailbox: M, id: string): M {
  return { ...mailbox, motifs: (mailbox.motifs ?? []).filter((m) => m.id !== id) };
}

export function motifOrder(id: string): number {
  const index = builtinMotifs.findIndex((motif) => motif.id === id);
  return index < 0 ? builtinMotifs.length : index;
}

export interface ResolvedMotif {
  id: string;
  icon: string;
  tint: string;
  builtin: boolean;
  nameKey?: string;
  name?: string;
}

export function resolveMotif(id: string, motifs: readonly Motif[] = []): ResolvedMotif {
  const builtin = builtinMotifs.find((motif) => motif.id === id);
  if (builtin) {
    return { id, icon: builtin.icon, tint: motifToneColor(builtin.tone), builtin: true, nameKey: `stamp.motif.${id}` };
  }
  const own = motifs.find((motif) => motif.id === id);
  if (own) {
    const icon = motifIconNames.includes(own.icon) ? own.icon : 'tag';
    return { id, icon, tint: motifToneColor(own.tone), builtin: false, name: own.name };
  }
  return { id, icon: 'tag', tint: motifToneColor('ink'), builtin: false, name: id };
}

export function newMotifId(name: string, taken: Iterable<string>): string {
  const folded = name
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 24);
  const base = `motif-${folded || 'motivo'}`;
  const used = new Set(taken);
  let id = base;
  for (let n = 2; used.has(id); n++) id = `${base}-${n}`;
  return id;
}

export function hasThreat(message: Message): boolean {
  return message.attachments.some((a) => a.scan?.level === 'threat');
}

export function stampsFor(message: Message, stamps: readonly Stamp[], atMost = 2, blocked = false, threat = false): Stamp[] {
  if (atMost <= 0) return [];
  const byId = new Map(stamps.map((stamp) => [stamp.id, stamp]));
  const picked: Stamp[] = [];
  const pick = (stamp: Stamp | undefined) => {
    if (stamp && stamp.enabled && !picked.some((p) => p.id === stamp.id)) picked.push(stamp);
  };
  for (const id of message.stamps ?? []) pick(byId.get(id));
  for (const stamp of stamps) if (stamp.match && conditionMatches(stamp.match, message)) pick(stamp);
  if (blocked) pick(byId.get(blockedStampId));
  if (threat) pick(byId.get(threatStampId));
  // Array sort is stable: equal motif orders keep the order they were picked in.
  return picked.sort((a, b) => motifOrder(a.motif) - motifOrder(b.motif)).slice(0, atMost);
}
