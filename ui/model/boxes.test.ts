import {
  dismantleBox,
  freeBoxSlot,
  hasThreat,
  newBox,
  newlyBoxedIds,
  newMotifId,
  nextBoxId,
  putInBox,
  removeStamp,
  resolveMotif,
  stampsFor,
  unseenInBox,
  withBoxName,
  boxCounts,
  withBoxTint,
  withBoxEnvelopeSize,
} from './boxes';
import { builtinStamps } from './catalog';
import { mailboxWith, message } from './testkit';
import type { Box, Stamp } from './types';

const box = (id: string, x: number, y: number, over: Partial<Box> = {}): Box => ({
  id,
  name: id,
  tone: 'kraft',
  labelStyle: 'clasica',
  at: { x, y },
  seenAt: '2026-01-01T00:00:00.000Z',
  ...over,
});

describe('boxes', () => {
  it('numbers and places new boxes', () => {
    expect(nextBoxId([box('box-1', 0, 0), box('box-3', 0, 0)])).toBe('box-2');
    expect(freeBoxSlot([])).toEqual({ x: 12, y: 12 });
    expect(freeBoxSlot([box('box-1', 12.4, 11.6)])).toEqual({ x: 12, y: 160 });
    const right = 1400 - 132 - 12;
    const eight = [0, 1, 2, 3].flatMap((k) => [box(`l${k}`, 12, 12 + k * 148), box(`r${k}`, right, 12 + k * 148)]);
    expect(freeBoxSlot([...eight, box('x', 500, 500)])).toEqual({ x: right, y: 60 });
    expect(freeBoxSlot([], { width: 1000, left: 300, right: 200 })).toEqual({ x: 144, y: 12 });
    const made = newBox([], '   ', undefined, undefined, undefined, new Date('2026-01-01T00:00:00.000Z'), 'weird');
    expect(made).toMatchObject({ id: 'box-1', name: 'Caja', tone: 'kraft', labelStyle: 'clasica', accountId: '' });
  });

  it('edits one box and leaves the list for a blank name', () => {
    const list = [box('box-1', 0, 0), box('box-2', 0, 0, { tint: true })];
    expect(withBoxName(list, 'box-1', '  ')).toBe(list);
    const renamed = withBoxName(list, 'box-1', ' Viajes ');
    expect(renamed[0].name).toBe('Viajes');
    expect(renamed[1]).toBe(list[1]);
    expect(withBoxTint(list, 'box-2', null)[1]).not.toHaveProperty('tint');
    expect(withBoxEnvelopeSize(list, 'box-1', 'lg')[0].envelopeSize).toBe('lg');
  });

  it('files messages and takes them out', () => {
    const snoozed = message('s', { folder: 'snoozed', snoozedUntil: 'x' });
    const inside = message('in', { folder: 'box', boxId: 'box-1' });
    const mb = mailboxWith([snoozed, inside], { boxes: [box('box-1', 0, 0)] });
    const after = putInBox(mb, ['s', 'in'], 'box-1');
    expect(after.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    expect(after.messages[0]).not.toHaveProperty('snoozedUntil');
    expect(after.messages[1]).toBe(inside);
    expect(newlyBoxedIds(mb, after, 'box-1')).toEqual(['s']);
    expect(newlyBoxedIds(mb, putInBox(mb, ['in'], 'box-1'), 'box-1')).toEqual([]);
    expect(boxCounts(after).get('box-1')).toEqual({ total: 2, unread: 2 });
    const gone = dismantleBox(after, 'box-1');
    expect(gone.boxes).toEqual([]);
    expect(gone.messages.every((m) => m.folder === 'inbox' && !('boxId' in m))).toBe(true);
  });

  it('counts unseen messages after seenAt', () => {
    const b = box('box-1', 0, 0, { seenAt: '2026-02-01T00:00:00.000Z' });
    const mb = mailboxWith([
      message('a', { boxId: 'box-1', date: '2026-01-15T00:00:00.000Z' }),
      message('b', { boxId: 'box-1', date: '2026-02-02T00:00:00.000Z' }),
    ]);
    expect(unseenInBox(mb, b)).toBe(1);
    expect(unseenInBox(mb, { ...b, seenAt: '2026-03-01T00:00:00.000Z' })).toBe(0);
  });
});

describe('stamps and motifs', () => {
  const stamps: Stamp[] = [
    ...builtinStamps,
    { id: 'stamp-cupon', name: 'Cupón', motif: 'cupon', builtin: false, enabled: true },
    { id: 'stamp-off', name: 'Off', motif: 'amenaza', builtin: false, enabled: false },
  ];

  it('prints each stamp once, enabled only, by motif order, capped', () => {
    const spam = message('m', { folder: 'spam', stamps: ['stamp-spam', 'stamp-cupon', 'stamp-off', 'nope'], isNewsletter: true });
    expect(stampsFor(spam, stamps, 5).map((s) => s.id)).toEqual(['stamp-spam', 'stamp-propaganda', 'stamp-cupon']);
    expect(stampsFor(spam, stamps, 2, true, true).map((s) => s.id)).toEqual(['stamp-amenaza', 'stamp-spam']);
    expect(stampsFor(spam, stamps, 0)).toEqual([]);
    const disabled = stamps.map((s) => (s.id === 'stamp-spam' ? { ...s, enabled: false } : s));
    expect(stampsFor(spam, disabled, 5).map((s) => s.id)).not.toContain('stamp-spam');
  });

  it('resolves motifs with fallbacks', () => {
    expect(resolveMotif('spam')).toEqual({ id: 'spam', icon: 'ban', tint: 'var(--wax)', builtin: true, nameKey: 'stamp.motif.spam' });
    expect(resolveMotif('motif-x', [{ id: 'motif-x', name: 'X', icon: 'unknown', tone: 'brass' }])).toMatchObject({
      icon: 'tag',
      tint: 'var(--brass)',
      name: 'X',
    });
    expect(resolveMotif('nope')).toEqual({ id: 'nope', icon: 'tag', tint: 'var(--paper-ink)', builtin: false, name: 'nope' });
  });

  it('makes motif ids and keeps built-in stamps', () => {
    expect(newMotifId('Café  Rico', [])).toBe('motif-cafe-rico');
    expect(newMotifId('Café  Rico', ['motif-cafe-rico'])).toBe('motif-cafe-rico-2');
    expect(newMotifId('!!', [])).toBe('motif-motivo');
    const mb = mailboxWith([]);
    expect(removeStamp(mb, 'stamp-spam').stamps).toEqual(mb.stamps);
    expect(
      hasThreat(message('t', { attachments: [{ id: 'a', name: 'a', mime: 'a', size: 1, kind: 'other', scan: { level: 'threat', engine: 'api', at: 'x' } }] })),
    ).toBe(true);
  });
});
