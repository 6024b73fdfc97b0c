import { builtinStamps, boxTones, boxLabelStyles, defaultLabels, motifIconNames } from './catalog';
import { ageInDays, emptyMailbox, fnv1a32, normalizeMailbox, paperColor, paperOfEnvelope, selfPerson, withSettingsOf } from './mailbox';
import { defaultSettings } from './settings';
import { account, mailboxWith, message } from './testkit';
import type { Box, Mailbox } from './types';

describe('tables', () => {
  it('holds the fixed records in order', () => {
    expect(defaultLabels.map((l) => l.id)).toEqual(['lab-invoices', 'lab-clients', 'lab-travel', 'lab-urgent', 'lab-design']);
    expect(builtinStamps.map((s) => s.id)).toEqual(['stamp-spam', 'stamp-propaganda', 'stamp-bloqueado', 'stamp-amenaza']);
    expect(builtinStamps[1].match).toEqual({ field: 'newsletter', op: 'is', value: 'true' });
    expect(boxTones.map((t) => t.id)).toEqual(['kraft', 'canela', 'ocre', 'oliva', 'ladrillo', 'oficina']);
    expect(boxTones[4]).toEqual({ id: 'ladrillo', labelKey: 'box.tone.ladrillo', cardboard: '#c08b72', lid: '#a9765e', tag: '#f9ece5', tagInk: '#3a241c' });
    expect(boxLabelStyles.map((s) => s.labelKey)).toContain('box.label.manuscrita');
    expect(motifIconNames).toHaveLength(50);
  });

  it('hashes UTF-16 units with FNV-1a', () => {
    // Reference values of 32-bit FNV-1a.
    expect(fnv1a32('')).toBe(0x811c9dc5);
    expect(fnv1a32('a')).toBe(0xe40c292c);
    expect(fnv1a32('foobar')).toBe(0xbf9cf968);
    // A character outside the BMP counts as its two surrogate units.
    expect(fnv1a32('😀')).toBe(fnv1a32('\ud83d\ude00'));
  });

  it('makes the empty mailbox without the optional lists', () => {
    const box = emptyMailbox();
    expect(Object.keys(box)).toEqual(['accounts', 'contacts', 'messages', 'labels', 'bundles', 'events', 'rules', 'stamps', 'settings']);
    expect(box.settings).toEqual(defaultSettings);
    expect(box.stamps).toHaveLength(4);
  });
});

describe('normalizeMailbox', () => {
  const now = new Date('2026-03-01T00:00:00.000Z');

  it('completes stamps, lists, fromName and settings', () => {
    const stored = { ...emptyMailbox(), accounts: [account('a', { fromName: '', name: 'Ana' })] } as Mailbox;
    delete (stored as Partial<Mailbox>).stamps;
    stored.settings = { theme: 'light' } as Mailbox['settings'];
    const out = normalizeMailbox(stored, now);
    expect(out.stamps.map((s) => s.id)).toHaveLength(4);
    expect(out.accounts[0].fromName).toBe('Ana');
    expect(out.signatures).toEqual([]);
    expect(out.templates).toEqual([]);
    expect(out.motifs).toEqual([]);
    expect(out.boxes).toEqual([]);
    expect(out.settings.theme).toBe('light');
    expect(out.settings.language).toBe('es');
    expect(normalizeMailbox({ ...emptyMailbox(), stamps: [] }, now).stamps).toEqual([]);
  });

  it('supplies bcc only when some message lacks it, keeping other records', () => {
    const all = mailboxWith([message('m1'), message('m2')]);
    expect(normalizeMailbox(all, now).messages).toBe(all.messages);
    const bare = message('m2');
    delete (bare as Partial<typeof bare>).bcc;
    const some = mailboxWith([message('m1'), bare]);
    const out = normalizeMailbox(some, now);
    expect(out.messages).not.toBe(some.messages);
    expect(out.messages[0]).toBe(some.messages[0]);
    expect(out.messages[1].bcc).toEqual([]);
  });

  it('gives unowned boxes the account with most messages, first to reach it', () => {
    const boxes: Box[] = [
      { id: 'box-1', name: 'A', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: '' },
      { id: 'box-2', name: 'B', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: 'x', accountId: '' },
      { id: 'box-3', name: 'C', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: 'x' },
    ];
    const messages = ['b', 'a', 'a', 'b', 'b', 'a'].map((acc, i) => message(`m${i}`, { accountId: acc, boxId: 'box-1', folder: 'box' }));
    messages.push(message('m9', { accountId: 'a', boxId: 'box-2', folder: 'box' }));
    const out = normalizeMailbox(mailboxWith(messages, { boxes }), now);
    expect(out.boxes[0].accountId).toBe('b');
    expect(out.boxes[0].seenAt).toBe(now.toISOString());
    expect(out.boxes[1]).toBe(boxes[1]);
    expect(out.boxes[2].accountId).toBe('');
  });
});

describe('people and paper', () => {
  it('names the user by fromName, else the account name', () => {
    expect(selfPerson(account('x', { fromName: '', name: 'Work' }))).toMatchObject({ id: 'me-x', name: 'Work' });
  });

  it('picks the paper', () => {
    const now = new Date('2026-03-10T00:00:00.000Z');
    const m = message('abc', { date: '2026-03-01T00:00:00.000Z' });
    const aging = { ...defaultSettings, envelopeAging: true };
    expect(paperOfEnvelope(m, aging, now)).toBe('canela');
    expect(paperOfEnvelope({ ...m, date: '2027-01-01T00:00:00.000Z' }, aging, now)).toBe('blanco');
    expect(paperOfEnvelope(m, { ...defaultSettings, envelopePaper: 'kraft' }, now)).toBe('kraft');
    const tones = ['blanco', 'crema', 'kraft', 'canela', 'aviador'];
    expect(paperOfEnvelope(m, defaultSettings, now)).toBe(tones[fnv1a32('abc') % 5]);
    expect(ageInDays('nonsense', now)).toBe(0);
    expect(paperColor('canela')).toBe('var(--paper-canela)');
  });

  it('shares settings without a copy when they already match', () => {
    const a = emptyMailbox();
    expect(withSettingsOf(a, a)).toBe(a);
    const b = emptyMailbox();
    expect(withSettingsOf(a, b).settings).toBe(b.settings);
  });
});
