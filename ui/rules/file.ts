// Rules files: writing the mailbox's rules with what they point to, reading a file
// back defensively, and merging it into a mailbox by rule name.
import { newBox } from '../model/boxes';
import { boxTones } from '../model/catalog';
import { FALLBACK_COLOUR, safeColour } from '../model/safeColour';
import type { Box, BoxToneId, Label, Mailbox, Rule, RuleAction, RuleCondition } from '../model/types';
import { moveFolders, ruleActionKinds, ruleFields, ruleOps } from './match';

export const RULES_FORMAT = 'pelmora.rules';
export const RULES_VERSION = 1;

export interface RulesFile {
  format: typeof RULES_FORMAT;
  version: typeof RULES_VERSION;
  exportedAt: string;
  rules: Rule[];
  labels: { id: string; name: string; color: string }[];
  boxes: { id: string; name: string; tone: string }[];
  stamps: { id: string; name: string; motif: string }[];
}

export type RulesParse = { ok: true; file: RulesFile } | { ok: false; reason: 'json' | 'format' | 'version' | 'empty' };

export interface RulesImportReport {
  added: number;
  replaced: number;
  /** The names of the rules already here that the file's rules of the same name replace. */
  replacedNames: string[];
  labels: number;
  boxes: number;
  skipped: number;
  dropped: number;
}

export { safeColour };

export const emptyImportReport: Readonly<RulesImportReport> = Object.freeze({
  added: 0,
  replaced: 0,
  replacedNames: Object.freeze([]) as unknown as string[],
  labels: 0,
  boxes: 0,
  skipped: 0,
  dropped: 0,
});

const folderIds: ReadonlySet<string> = new Set(moveFolders);
export function prettyJson(value: unknown): string {
  return `${JSON.stringify(value, null, 2)}\n`;
}

const two = (n: number) => String(n).padStart(2, '0');

export function rulesFileName(now: Date = new Date()): string {
  return `pelmora-reglas-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.json`;
}

export function buildRulesFile(mailbox: Pick<Mailbox, 'rules' | 'labels' | 'boxes' | 'stamps'>, now: Date = new Date()): RulesFile {
  const labelIds = new Set<string>();
  const boxIds = new Set<string>();
  const stampIds = new Set<string>();
  for (const rule of mailbox.rules) {
    for (const c of rule.conditions) if (c.field === 'label') labelIds.add(c.value);
    for (const a of rule.actions) {
      if (!a.value) continue;
      if (a.kind === 'label') labelIds.add(a.value);
      else if (a.kind === 'stamp') stampIds.add(a.value);
      else if (a.kind === 'move' && !folderIds.has(a.value)) boxIds.add(a.value);
    }
  }
  return {
    format: RULES_FORMAT,
    version: RULES_VERSION,
    exportedAt: now.toISOString(),
    rules: mailbox.rules.map((rule) => ({
      id: rule.id,
      name: rule.name,
      enabled: rule.enabled,
      conditions: rule.conditions.map((c) => ({ ...c })),
      actions: rule.actions.map((a) => ({ ...a })),
    })),
    labels: mailbox.labels.filter((l) => labelIds.has(l.id)).map(({ id, name, color }) => ({ id, name, color })),
    boxes: (mailbox.boxes ?? []).filter((b) => boxIds.has(b.id)).map(({ id, name, tone }) => ({ id, name, tone })),
    stamps: mailbox.stamps.filter((s) => stampIds.has(s.id)).map(({ id, name, motif }) => ({ id, name, motif })),
  };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

function cleanCondition(value: unknown): RuleCondition | null {
  if (!isObject(value)) return null;
  const { field, op } = value;
  if (!(ruleFields as readonly unknown[]).includes(field) || !(ruleOps as readonly unknown[]).includes(op)) return null;
  const raw = value.value;
  const text = typeof raw === 'string' ? raw : typeof raw === 'number' || typeof raw === 'boolean' ? String(raw) : '';
  return { field: field as RuleCondition['field'], op: op as RuleCondition['op'], value: text };
}

function cleanAction(value: unknown): RuleAction | null {
  if (!isObject(value) || !(ruleActionKinds as readonly unknown[]).includes(value.kind)) return null;
  const kind = value.kind as RuleAction['kind'];
  return typeof value.value === 'string' && value.value !== '' ? { kind, value: value.value } : { kind };
}

export function cleanRule(value: unknown): Rule | null {
  if (!isObject(value) || !Array.isArray(value.conditions) || !Array.isArray(value.actions)) return null;
  const conditions = value.conditions.map(cleanCondition).filter((c): c is RuleCondition => c !== null);
  const actions = value.actions.map(cleanAction).filter((a): a is RuleAction => a !== null);
  if (!conditions.length || !actions.length) return null;
  const id = textOf(value.id) || 'rule-file';
  const name = textOf(value.name).trim() || 'Regla';
  return { id, name, enabled: value.enabled !== false, conditions, actions };
}

function entries<K extends string>(value: unknown, extra: K): ({ id: string; name: string } & Record<K, string>)[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).flatMap((item) => {
    const id = textOf(item.id);
    const name = textOf(item.name);
    if (!id || !name) return [];
    return [{ id, name, [extra]: textOf(item[extra]) } as { id: string; name: string } & Record<K, string>];
  });
}

export function parseRulesFile(text: string): RulesParse {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, reason: 'json' };
  }
  if (!isObject(value)) return { ok: false, reason: 'format' };
  if (value.format !== RULES_FORMAT) return { ok: false, reason: 'format' };
  if (value.version !== RULES_VERSION) return { ok: false, reason: 'version' };
  if (!Array.isArray(value.rules)) return { ok: false, reason: 'format' };
  const rules = value.rules.map(cleanRule).filter((r): r is Rule => r !== null);
  if (!rules.length) return { ok: false, reason: 'empty' };
  return {
    ok: true,
    file: {
      format: RULES_FORMAT,
      version: RULES_VERSION,
      exportedAt: textOf(value.exportedAt),
      rules,
      labels: entries(value.labels, 'color'),
      boxes: entries(value.boxes, 'tone'),
      stamps: entries(value.stamps, 'motif'),
    },
  };
}

export function slugify(text: string): string {
  const slug = text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 32);
  return slug || 'etiqueta';
}

export function uniqueId(taken: Iterable<string>, base: string, prefix: string): string {
  const used = new Set(taken);
  const first = `${prefix}-${base}`;
  if (!used.has(first)) return first;
  for (let n = 2; ; n++) if (!used.has(`${first}-${n}`)) return `${first}-${n}`;
}

const nameKey = (name: string) => name.trim().toLocaleLowerCase();
const toneIds: ReadonlySet<string> = new Set(boxTones.map((t) => t.id));

/** Ids "prefix-base", "prefix-base-2"… handed out one after another, each looked up once. */
function idMaker(taken: Iterable<string>, base: string, prefix: string) {
  const used = new Set(taken);
  const first = `${prefix}-${base}`;
  let n = 1;
  return () => {
    if (n === 1 && !used.has(first)) {
      used.add(first);
      return first;
    }
    while (used.has(`${first}-${++n}`));
    used.add(`${first}-${n}`);
    return `${first}-${n}`;
  };
}

/**
 * Merges a clean rules file into the mailbox; labels and boxes it needs are created, stamps never.
 * A rule named like one already here replaces it (`report.replacedNames`). Every lookup is by id or
 * name in a map, so a file of thousands of rules merges in one pass.
 */
export function mergeRulesFile<M extends Mailbox>(mailbox: M, file: RulesFile, now: Date = new Date()): { mailbox: M; report: RulesImportReport } {
  const labels: Label[] = [...mailbox.labels];
  const boxes: Box[] = [...(mailbox.boxes ?? [])];
  const rules: Rule[] = [...mailbox.rules];
  const report: RulesImportReport = { ...emptyImportReport, replacedNames: [] };

  const labelIds = new Set(labels.map((l) => l.id));
  const labelByName = new Map<string, string>();
  for (const l of labels) if (!labelByName.has(nameKey(l.name))) labelByName.set(nameKey(l.name), l.id);
  const fileLabels = new Map<string, RulesFile['labels'][number]>();
  for (const l of file.labels) if (!fileLabels.has(l.id)) fileLabels.set(l.id, l);
  const boxIds = new Set(boxes.map((b) => b.id));
  const boxByName = new Map<string, string>();
  for (const b of boxes) if (!boxByName.has(nameKey(b.name))) boxByName.set(nameKey(b.name), b.id);
  const fileBoxes = new Map<string, RulesFile['boxes'][number]>();
  for (const b of file.boxes) if (!fileBoxes.has(b.id)) fileBoxes.set(b.id, b);
  const stampIds = new Set(mailbox.stamps.map((st) => st.id));
  const stampByName = new Map<string, string>();
  for (const st of mailbox.stamps) if (!stampByName.has(nameKey(st.name))) stampByName.set(nameKey(st.name), st.id);
  const fileStamps = new Map<string, RulesFile['stamps'][number]>();
  for (const st of file.stamps) if (!fileStamps.has(st.id)) fileStamps.set(st.id, st);
  const ruleAt = new Map<string, number>();
  rules.forEach((r, i) => {
    if (!ruleAt.has(nameKey(r.name))) ruleAt.set(nameKey(r.name), i);
  });
  const nextRuleId = idMaker(
    rules.map((r) => r.id),
    'rule-file',
    'rule',
  );
  const replacedHere = new Set<number>();

  const resolveLabel = (id: string): string | null => {
    if (labelIds.has(id)) return id;
    const entry = fileLabels.get(id);
    if (!entry) return null;
    const named = labelByName.get(nameKey(entry.name));
    if (named) return named;
    const made: Label = {
      id: uniqueId(labelIds, slugify(entry.name), 'lab'),
      name: entry.name,
      color: entry.color ? safeColour(entry.color) : FALLBACK_COLOUR,
    };
    labels.push(made);
    labelIds.add(made.id);
    labelByName.set(nameKey(made.name), made.id);
    report.labels++;
    return made.id;
  };
  const resolveBox = (id: string): string | null => {
    if (boxIds.has(id)) return id;
    const entry = fileBoxes.get(id);
    if (!entry) return null;
    const named = boxByName.get(nameKey(entry.name));
    if (named) return named;
    const tone = (toneIds.has(entry.tone) ? entry.tone : 'kraft') as BoxToneId;
    const made = newBox(boxes, entry.name, tone, undefined, '', now, 'clasica');
    boxes.push(made);
    boxIds.add(made.id);
    boxByName.set(nameKey(made.name), made.id);
    report.boxes++;
    return made.id;
  };
  const resolveStamp = (id: string): string | null => {
    if (stampIds.has(id)) return id;
    const entry = fileStamps.get(id);
    return entry ? (stampByName.get(nameKey(entry.name)) ?? null) : null;
  };

  for (const incoming of file.rules) {
    const conditions: RuleCondition[] = [];
    for (const c of incoming.conditions) {
      if (c.field !== 'label') conditions.push(c);
      else {
        const id = resolveLabel(c.value);
        if (id === null) report.dropped++;
        else conditions.push({ ...c, value: id });
      }
    }
    const actions: RuleAction[] = [];
    for (const a of incoming.actions) {
      let value: string | null | undefined = a.value;
      if (a.kind === 'label') value = a.value ? resolveLabel(a.value) : null;
      else if (a.kind === 'stamp') value = a.value ? resolveStamp(a.value) : null;
      else if (a.kind === 'move') value = !a.value ? 'archive' : folderIds.has(a.value) ? a.value : resolveBox(a.value);
      if (value === null) report.dropped++;
      else actions.push(value === undefined ? { kind: a.kind } : { kind: a.kind, value });
    }
    if (!conditions.length || !actions.length) {
      report.skipped++;
      continue;
    }
    const at = ruleAt.get(nameKey(incoming.name));
    if (at !== undefined) {
      // A rule that was here before the import is named once, however many of the file's rules replace it.
      if (at < mailbox.rules.length && !replacedHere.has(at)) {
        replacedHere.add(at);
        report.replacedNames.push(mailbox.rules[at].name);
      }
      rules[at] = { id: rules[at].id, name: incoming.name, enabled: incoming.enabled, conditions, actions };
      report.replaced++;
    } else {
      ruleAt.set(nameKey(incoming.name), rules.length);
      rules.push({ id: nextRuleId(), name: incoming.name, enabled: incoming.enabled, conditions, actions });
      report.added++;
    }
  }
  if (!report.added && !report.replaced && !report.labels && !report.boxes) return { mailbox, report };
  return { mailbox: { ...mailbox, labels, boxes, rules }, report };
}
