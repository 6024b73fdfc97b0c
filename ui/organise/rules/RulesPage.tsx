// The rules page: the block list, every rule with its switch, editor and delete,
// and the rules file's export and import.
import { useRef, useState } from 'react';
import { Button, Switch } from '../../components/controls';
import type { Rule } from '../../model/types';
import { blockListCounts, blockListTargets } from '../../rules/blocklist';
import { ruleChips } from '../../rules/describe';
import { buildRulesFile, mergeRulesFile, parseRulesFile, prettyJson, rulesFileName, type RulesFile } from '../../rules/file';
import { Modal } from '../Modal';
import { useOrganise, useOrganiseApi, useTexts, showToast } from '../port';
import { importToast } from './importToast';
import { newRule, RuleEditor } from './RuleEditor';
import { backupWriteTo } from './writeRulesFile';
import '../organise.css';

function BlockList() {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const rules = useOrganise((s) => s.mailbox?.rules ?? []);
  const targets = blockListTargets(rules);
  if (!targets.length) return null;
  return (
    <section className="org-card" data-blocklist>
      <h2>{t('rules.blocklist')}</h2>
      <p className="org-hint">
        {t('rules.blocklistCount', blockListCounts(targets))} · {t('rules.blocklistHint')}
      </p>
      <ul className="org-chips">
        {targets.map((target, i) => (
          <li key={`${target.ruleId}-${i}`} className={target.enabled ? 'org-chip' : 'org-chip org-chip--off'} data-kind={target.kind}>
            {target.value}
            <button type="button" aria-label={t('rules.blocklistUndo', { value: target.value })} onClick={() => api.getState().deleteRule(target.ruleId)}>
              ×
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

function RuleRow({ rule, onEdit }: { rule: Rule; onEdit(): void }) {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const mailbox = useOrganise((s) => s.mailbox);
  if (!mailbox) return null;
  const chips = ruleChips(rule, mailbox, t);
  return (
    <li className={rule.enabled ? 'org-rule' : 'org-rule org-rule--off'} data-rule={rule.id}>
      <div className="org-rule__body">
        <strong>{rule.name}</strong>
        <div className="org-chips">
          {chips.conditions.map((text, i) => (
            <span key={`c${i}`} className="org-chip">
              {text}
            </span>
          ))}
          <span aria-hidden="true">→</span>
          {chips.actions.map((text, i) => (
            <span key={`a${i}`} className="org-chip org-chip--action">
              {text}
            </span>
          ))}
        </div>
      </div>
      <Switch checked={rule.enabled} onCheckedChange={() => api.getState().toggleRule(rule.id)} label={`${t('rules.toggle')} ${rule.name}`} />
      <Button size="sm" onClick={onEdit}>
        {t('common.edit')}
      </Button>
      <Button size="sm" variant="danger" aria-label={`${t('common.delete')}: ${rule.name}`} onClick={() => api.getState().deleteRule(rule.id)}>
        {t('common.delete')}
      </Button>
    </li>
  );
}

function readText(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unreadable')));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsText(file, 'utf-8');
  });
}

export function RulesPage() {
  const { t, language } = useTexts();
  const api = useOrganiseApi();
  const rules = useOrganise((s) => s.mailbox?.rules ?? []);
  const [editing, setEditing] = useState<{ rule: Rule; title: string } | null>(null);
  const [exporting, setExporting] = useState(false);
  const [importing, setImporting] = useState(false);
  const [replacing, setReplacing] = useState<{ file: RulesFile; names: string[] } | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  const exportRules = async () => {
    const mailbox = api.getState().mailbox;
    if (!mailbox || exporting) return;
    setExporting(true);
    try {
      const path = await backupWriteTo(rulesFileName(), prettyJson(buildRulesFile(mailbox)), t('rules.exportTitle'));
      if (path !== null) showToast({ tone: 'success', title: t('rules.exportDone'), description: path });
    } catch {
      showToast({ tone: 'error', title: t('rules.exportFailed') });
    } finally {
      setExporting(false);
    }
  };

  const takeFile = (file: RulesFile) => showToast(importToast({ ok: true, report: api.getState().importRules(file) }, t));

  const importRules = async (file: File | undefined) => {
    if (picker.current) picker.current.value = '';
    if (!file) return;
    setImporting(true);
    try {
      const parsed = parseRulesFile(await readText(file));
      if (!parsed.ok) {
        showToast(importToast(parsed, t));
        return;
      }
      // Rules of the same name are replaced: the user sees which before anything changes.
      const mailbox = api.getState().mailbox;
      const replaced = mailbox ? mergeRulesFile(mailbox, parsed.file).report.replacedNames : [];
      if (replaced.length) setReplacing({ file: parsed.file, names: replaced });
      else takeFile(parsed.file);
    } catch {
      showToast({ tone: 'error', title: t('rules.importFailed') });
    } finally {
      setImporting(false);
    }
  };

  const save = (rule: Rule, applyExisting: boolean) => {
    const s = api.getState();
    s.saveRule(rule);
    if (applyExisting) s.applyRuleToExisting(rule.id);
    setEditing(null);
  };

  return (
    <main className="org-page" data-rules-page>
      <header className="org-page__head">
        <div>
          <h1>{t('rules.title')}</h1>
          <p className="org-hint">{t('rules.subtitle')}</p>
        </div>
        <div className="org-page__actions">
          <input ref={picker} type="file" hidden accept=".json,application/json" data-rules-file onChange={(e) => void importRules(e.target.files?.[0])} />
          <Button title={t('rules.importHint')} disabled={importing} onClick={() => picker.current?.click()}>
            {t('rules.import')}
          </Button>
          <Button
            title={rules.length ? t('rules.exportHint') : t('rules.exportEmpty')}
            disabled={exporting || !rules.length}
            onClick={() => void exportRules()}
          >
            {t('rules.export')}
          </Button>
          <Button variant="primary" onClick={() => setEditing({ rule: newRule(Date.now(), language), title: t('rules.new') })}>
            {t('rules.new')}
          </Button>
        </div>
      </header>
      <BlockList />
      <ul className="org-rules">
        {rules.map((rule) => (
          <RuleRow key={rule.id} rule={rule} onEdit={() => setEditing({ rule, title: rule.name })} />
        ))}
      </ul>
      {editing && <RuleEditor rule={editing.rule} title={editing.title} onClose={() => setEditing(null)} onSave={save} />}
      {replacing && (
        <Modal
          open
          title={t('rules.importReplaceTitle')}
          description={t('rules.importReplaceHint', { n: replacing.names.length })}
          onClose={() => setReplacing(null)}
        >
          <ul className="org-replaced" data-rules-replaced>
            {replacing.names.map((name, i) => (
              <li key={`${name}-${i}`}>{name}</li>
            ))}
          </ul>
          <div className="org-modal__actions">
            <Button variant="ghost" onClick={() => setReplacing(null)}>
              {t('common.cancel')}
            </Button>
            <Button
              variant="primary"
              data-rules-replace-confirm
              onClick={() => {
                takeFile(replacing.file);
                setReplacing(null);
              }}
            >
              {t('rules.importReplace')}
            </Button>
          </div>
        </Modal>
      )}
    </main>
  );
}
