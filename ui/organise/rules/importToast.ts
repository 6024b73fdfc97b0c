// The toast an import ends with, from the file's reading and the merge's counts.
import type { RulesImportReport, RulesParse } from '../../rules/file';

type Translate = (key: string, values?: Record<string, string | number>) => string;
export type ImportOutcome = { ok: true; report: RulesImportReport } | Extract<RulesParse, { ok: false }>;

export function importToast(outcome: ImportOutcome, t: Translate): { tone: 'success' | 'error'; title: string; description?: string } {
  if (!outcome.ok) return { tone: 'error', title: t(outcome.reason === 'empty' ? 'rules.importEmpty' : 'rules.importFailed') };
  const r = outcome.report;
  const parts = [t('rules.importedCount', { added: r.added, replaced: r.replaced, labels: r.labels, boxes: r.boxes })];
  if (r.skipped) parts.push(t('rules.importedSkipped', { n: r.skipped }));
  if (r.dropped) parts.push(t('rules.importedDropped', { n: r.dropped }));
  return { tone: 'success', title: t('rules.imported'), description: parts.join(' · ') };
}
