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
  labels: number;
  boxes: number;
  skipped: number;
  dropped: number;
}

export { safeColour };

export const emptyImportReport: Readonly<RulesImportReport> = Object.freeze({ added: 0, replaced: 0, labels: 0, boxes: 0, skipped: 0, dropped: 0 });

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

const sameName = (a: string, b: string) => a.trim().toLocaleLowerCase() === b.trim().toLocaleLowerCase();
const toneIds: ReadonlySet<string> = new Set(boxTones.map((t) => t.id));

/** Merges a clean rules file into the mailbox; labels and boxes it needs are created, stamps never. */
export function mergeRulesFile<M extends Mailbox>(mailbox: M, file: RulesFile, now: Date = new Date()): { mailbox: M; report: RulesImportReport } {
  const labels: Label[] = [...mailbox.labels];
  const boxes: Box[] = [...(mailbox.boxes ?? [])];
  const rules: Rule[] = [...mailbox.rules];
  const report: RulesImportReport = { ...emptyImportReport };

  const resolveLabel = (id: string): string | null => {
    if (labels.some((l) => l.id === id)) return id;
    const entry = file.labels.find((l) => l.id === id);
    if (!entry) return null;
    const named = labels.find((l) => sameName(l.name, entry.name));
    if (named) return named.id;
    const made: Label = {
      id: uniqueId(
        labels.map((l) => l.id),
        slugify(entry.name),
        'lab',
      ),
      name: entry.name,
      color: entry.color ? safeColour(entry.color) : FALLBACK_COLOUR,
    };
    labels.push(made);
    report.labels++;
    return made.id;
  };
  const resolveBox = (id: string): string | null => {
    if (boxes.some((b) => b.id === id)) return id;
    const entry = file.boxes.find((b) => b.id === id);
    if (!entry) return null;
    const named = boxes.find((b) => sameName(b.name, entry.name));
    if (named) return named.id;
    const tone = (toneIds.has(entry.tone) ? entry.tone : 'kraft') as BoxToneId;
    const made = newBox(boxes, entry.name, tone, undefined, '', now, 'clasica');
    boxes.push(made);
    report.boxes++;
    return made.id;
  };
  const resolveStamp = (id: string): string | null => {
    if (mailbox.stamps.some((s) => s.id === id)) return id;
    const entry = file.stamps.find((s) => s.id === id);
    return entry ? (mailbox.stamps.find((s) => sameName(s.name, entry.name))?.id ?? null) : null;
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
    const at = rules.findIndex((r) => sameName(r.name, incoming.name));
    if (at >= 0) {
      rules[at] = { id: rules[at].id, name: incoming.name, enabled: incoming.enabled, conditions, actions };
      report.replaced++;
    } else {
      const id = uniqueId(
        rules.map((r) => r.id),
        'rule-file',
        'rule',
      );
      rules.push({ id, name: incoming.name, enabled: incoming.enabled, conditions, actions });
      report.added++;
    }
  }
  if (!report.added && !report.replaced && !report.labels && !report.boxes) return { mailbox, report };
  return { mailbox: { ...mailbox, labels, boxes, rules }, report };
}
