import { buildRulesFile, cleanRule, mergeRulesFile, parseRulesFile, prettyJson, rulesFileName, safeColour, slugify, uniqueId, type RulesFile } from './file';
import { mailboxWith } from '../model/testkit';
import { builtinStamps, defaultLabels } from '../model/catalog';
import type { Box, Mailbox, Rule } from '../model/types';

const box = (id: string, name: string): Box => ({ id, name, tone: 'ocre', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: '2026-01-01T00:00:00.000Z' });
const rule = (id: string, name: string, over: Partial<Rule> = {}): Rule => ({
  id,
  name,
  enabled: true,
  conditions: [{ field: 'from', op: 'contains', value: 'x' }],
  actions: [{ kind: 'star' }],
  ...over,
});

function organised(): Mailbox {
  return mailboxWith([], {
    labels: [...defaultLabels],
    boxes: [box('box-1', 'Facturas viejas'), box('box-2', 'Sin uso')],
    stamps: [...builtinStamps],
    rules: [
      rule('rule-1', 'Clientes', {
        conditions: [{ field: 'label', op: 'contains', value: 'lab-clients' }],
        actions: [
          { kind: 'move', value: 'box-1' },
          { kind: 'stamp', value: 'stamp-spam' },
        ],
      }),
      rule('rule-2', 'Boletines', {
        actions: [
          { kind: 'move', value: 'archive' },
          { kind: 'label', value: 'lab-travel' },
        ],
      }),
    ],
  });
}

describe('writing a rules file', () => {
  const now = new Date(Date.UTC(2026, 2, 5, 14, 7, 9));
  it('starts with format, version and time and carries only what the rules use', () => {
    const text = prettyJson(buildRulesFile(organised(), now));
    expect(
      text.startsWith(
        '{\n  "format": "pelmora.rules",\n  "version": 1,\n  "exportedAt": "2026-03-05T14:07:09.000Z",\n  "rules": [\n    {\n      "id": "rule-1",',
      ),
    ).toBe(true);
    expect(text.endsWith('  "stamps": [\n    {\n      "id": "stamp-spam",\n      "name": "Spam",\n      "motif": "spam"\n    }\n  ]\n}\n')).toBe(true);
    const file = JSON.parse(text) as RulesFile;
    expect(file.labels.map((l) => l.id)).toEqual(['lab-clients', 'lab-travel']);
    expect(file.boxes).toEqual([{ id: 'box-1', name: 'Facturas viejas', tone: 'ocre' }]);
  });
  it('names the file by the local date', () => {
    expect(rulesFileName(new Date(2026, 0, 9, 23, 59))).toBe('pelmora-reglas-2026-01-09.json');
  });
});

describe('reading a rules file', () => {
  const head = { format: 'pelmora.rules', version: 1 };
  it.each([
    ['not json', '{', 'json'],
    ['a list', '[]', 'format'],
    ['another format', JSON.stringify({ format: 'other', version: 1, rules: [] }), 'format'],
    ['version 2', JSON.stringify({ ...head, version: 2, rules: [rule('r', 'R')] }), 'version'],
    ['version as text', JSON.stringify({ ...head, version: '1', rules: [rule('r', 'R')] }), 'version'],
    ['rules not a list', JSON.stringify({ ...head, rules: {} }), 'format'],
    ['no usable rule', JSON.stringify({ ...head, rules: [{ conditions: [{ field: 'nope', op: 'is' }], actions: [{ kind: 'star' }] }] }), 'empty'],
  ])('%s is refused as %s', (_name, text, reason) => {
    expect(parseRulesFile(text)).toEqual({ ok: false, reason });
  });

  it('cleans a rule field by field', () => {
    expect(
      cleanRule({
        name: '  ',
        enabled: 0,
        conditions: [{ field: 'subject', op: 'is', value: 5 }, { field: 'subject', op: 'like' }, 'x', { field: 'newsletter', op: 'is' }],
        actions: [{ kind: 'label', value: '' }, { kind: 'rm -rf' }, { kind: 'move', value: 'box-9' }],
      }),
    ).toEqual({
      id: 'rule-file',
      name: 'Regla',
      enabled: true,
      conditions: [
        { field: 'subject', op: 'is', value: '5' },
        { field: 'newsletter', op: 'is', value: '' },
      ],
      actions: [{ kind: 'label' }, { kind: 'move', value: 'box-9' }],
    });
    expect(cleanRule({ conditions: [], actions: [{ kind: 'star' }] })).toBeNull();
    expect(cleanRule({ conditions: {}, actions: [] })).toBeNull();
  });

  it('keeps only labelled entries with an id and a name', () => {
    const parsed = parseRulesFile(
      JSON.stringify({ ...head, rules: [rule('r', 'R')], labels: [{ id: 'l', name: 'L', color: 7 }, { id: '', name: 'x' }, 3], boxes: 'no' }),
    );
    expect(parsed.ok && parsed.file.labels).toEqual([{ id: 'l', name: 'L', color: '' }]);
    expect(parsed.ok && parsed.file.boxes).toEqual([]);
  });
});

describe('merging a rules file', () => {
  const now = new Date(Date.UTC(2026, 2, 5));
  const parse = (text: string) => {
    const parsed = parseRulesFile(text);
    if (!parsed.ok) throw new Error(parsed.reason);
    return parsed.file;
  };

  it('replaces every rule by name when the file came from the same mailbox', () => {
    const mailbox = organised();
    const { mailbox: merged, report } = mergeRulesFile(mailbox, parse(prettyJson(buildRulesFile(mailbox, now))), now);
    expect(report).toEqual({ added: 0, replaced: 2, replacedNames: mailbox.rules.map((r) => r.name), labels: 0, boxes: 0, skipped: 0, dropped: 0 });
    expect(merged.rules).toEqual(mailbox.rules);
  });

  it('creates the labels and boxes it needs in another mailbox and gives new rule ids', () => {
    const file = buildRulesFile(organised(), now);
    const other = mailboxWith([], {
      labels: [{ id: 'lab-x', name: 'CLIENTES ', color: '#000' }],
      boxes: [],
      stamps: [],
      rules: [rule('rule-rule-file', 'Vieja')],
    });
    const { mailbox: merged, report } = mergeRulesFile(other, parse(prettyJson(file)), now);
    expect(report).toEqual({ added: 2, replaced: 0, replacedNames: [], labels: 1, boxes: 1, skipped: 0, dropped: 1 });
    expect(merged.rules.map((r) => r.id)).toEqual(['rule-rule-file', 'rule-rule-file-2', 'rule-rule-file-3']);
    // The label matched by name; the stamp exists neither by id nor by name.
    expect(merged.rules[1].conditions[0].value).toBe('lab-x');
    expect(merged.rules[1].actions).toEqual([{ kind: 'move', value: merged.boxes![0].id }]);
    expect(merged.boxes![0]).toMatchObject({ name: 'Facturas viejas', tone: 'ocre', accountId: '', labelStyle: 'clasica' });
    expect(merged.labels.at(-1)).toEqual({ id: 'lab-viajes', name: 'Viajes', color: 'var(--calendar)' });
  });

  it('skips a rule whose only action has no target, and fills a move without value', () => {
    const file = parse(
      JSON.stringify({
        format: 'pelmora.rules',
        version: 1,
        rules: [rule('a', 'Sello', { actions: [{ kind: 'stamp', value: 'stamp-z' }] }), rule('b', 'Mover', { actions: [{ kind: 'move' }] })],
      }),
    );
    const { mailbox, report } = mergeRulesFile(mailboxWith([], { rules: [], stamps: [] }), file, now);
    expect(report).toMatchObject({ added: 1, skipped: 1, dropped: 1 });
    expect(mailbox.rules[0].actions).toEqual([{ kind: 'move', value: 'archive' }]);
  });

  it.each([
    ['#abc', '#abc'],
    ['#A1B2C3', '#A1B2C3'],
    ['var(--wax)', 'var(--wax)'],
    ['red', 'var(--airmail)'],
    ['#abc; background: url(http://x)', 'var(--airmail)'],
    ['var(--x); color: red', 'var(--airmail)'],
    ['', 'var(--airmail)'],
  ])('a file colour %j becomes %j', (colour, expected) => {
    expect(safeColour(colour)).toBe(expected);
    const file = parse(
      JSON.stringify({
        format: 'pelmora.rules',
        version: 1,
        rules: [rule('a', 'A', { actions: [{ kind: 'label', value: 'lab-new' }] })],
        labels: [{ id: 'lab-new', name: 'Nueva', color: colour }],
      }),
    );
    expect(mergeRulesFile(mailboxWith([], { rules: [], labels: [] }), file, now).mailbox.labels[0].color).toBe(expected);
  });

  it('leaves the mailbox as it was when nothing came in', () => {
    const mailbox = mailboxWith([], { rules: [], stamps: [] });
    const file = parse(JSON.stringify({ format: 'pelmora.rules', version: 1, rules: [rule('a', 'A', { actions: [{ kind: 'stamp', value: 'none' }] })] }));
    expect(mergeRulesFile(mailbox, file, now).mailbox).toBe(mailbox);
  });
});

describe('ids from names', () => {
  it.each([
    ['Árbol  Ñandú!', 'arbol-nandu'],
    ['---', 'etiqueta'],
    ['x'.repeat(40), 'x'.repeat(32)],
  ])('slugify(%j) is %j', (text, slug) => expect(slugify(text)).toBe(slug));
  it('counts up from 2 until free', () => {
    expect(uniqueId([], 'a', 'lab')).toBe('lab-a');
    expect(uniqueId(['lab-a', 'lab-a-2'], 'a', 'lab')).toBe('lab-a-3');
  });
});

describe('merging a large rules file', () => {
  const many = (n: number, name: (i: number) => string) =>
    Array.from({ length: n }, (_, i) => ({ ...rule(`x-${i}`, name(i)), conditions: [{ field: 'subject', op: 'contains', value: `${i}` }] })) as Rule[];

  it('adds eight thousand rules with ids of their own and names the ones it replaces once each', () => {
    const here = mailboxWith([], { rules: [rule('rule-rule-file', 'Regla 7'), rule('own', 'Mía')] });
    const file = { ...buildRulesFile(here), rules: [...many(8_000, (i) => `Regla ${i}`), ...many(2, () => 'regla 7')] };
    const { mailbox, report } = mergeRulesFile(here, file);
    expect(report).toMatchObject({ added: 7_999, replaced: 3, replacedNames: ['Regla 7'] });
    const ids = mailbox.rules.map((r) => r.id);
    expect(new Set(ids).size).toBe(8_001);
    expect(ids.slice(0, 4)).toEqual(['rule-rule-file', 'own', 'rule-rule-file-2', 'rule-rule-file-3']);
    expect(mailbox.rules[0]).toMatchObject({ id: 'rule-rule-file', name: 'regla 7' });
  });
});
