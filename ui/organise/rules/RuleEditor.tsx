// The rule editor: works on a copy of the rule and hands it back on save, unchecked.
import { useState } from 'react';
import { Button, Switch, TextInput } from '../../components/controls';
import { labelDisplayName } from '../../model/labelText';
import { stampDisplayName } from '../../model/stampText';
import type { Rule, RuleAction, RuleCondition } from '../../model/types';
import { moveFolders, ruleActionKinds, ruleFields, ruleOps } from '../../rules/match';
import { Modal } from '../Modal';
import { useOrganise, useTexts } from '../port';

export function newRule(now: number, language: string): Rule {
  return {
    id: `rule-${now}`,
    name: language === 'en' ? 'New rule' : 'Nueva regla',
    enabled: true,
    conditions: [{ field: 'from', op: 'contains', value: '' }],
    actions: [{ kind: 'label', value: 'lab-urgent' }],
  };
}

const at = <T,>(list: T[], index: number, item: T) => list.map((x, i) => (i === index ? item : x));
const without = <T,>(list: T[], index: number) => list.filter((_, i) => i !== index);

function ConditionRow(props: { condition: RuleCondition; onChange(c: RuleCondition): void; onRemove(): void }) {
  const { t } = useTexts();
  const labels = useOrganise((s) => s.mailbox?.labels ?? []);
  const c = props.condition;
  const setField = (field: RuleCondition['field']) =>
    props.onChange(field === 'label' ? { field, op: 'contains', value: labels[0]?.id ?? '' } : { ...c, field });
  return (
    <li className="rule-editor__line" data-condition>
      <select aria-label={t('condition.field.' + c.field)} value={c.field} onChange={(e) => setField(e.target.value as RuleCondition['field'])}>
        {ruleFields.map((f) => (
          <option key={f} value={f}>
            {t(`condition.field.${f}`)}
          </option>
        ))}
      </select>
      <select aria-label={t('condition.op.' + c.op)} value={c.op} onChange={(e) => props.onChange({ ...c, op: e.target.value as RuleCondition['op'] })}>
        {ruleOps.map((op) => (
          <option key={op} value={op}>
            {t(`condition.op.${op}`)}
          </option>
        ))}
      </select>
      {c.field === 'label' ? (
        <select value={c.value} onChange={(e) => props.onChange({ ...c, value: e.target.value })}>
          {labels.map((l) => (
            <option key={l.id} value={l.id}>
              {labelDisplayName(l, t)}
            </option>
          ))}
        </select>
      ) : (
        <TextInput value={c.value} placeholder={t('rules.valuePlaceholder')} onChange={(e) => props.onChange({ ...c, value: e.target.value })} />
      )}
      <Button size="icon-sm" aria-label="×" onClick={props.onRemove}>
        ×
      </Button>
    </li>
  );
}

function ActionValue(props: { action: RuleAction; onChange(a: RuleAction): void }) {
  const { t } = useTexts();
  const labels = useOrganise((s) => s.mailbox?.labels ?? []);
  const stamps = useOrganise((s) => s.mailbox?.stamps ?? []);
  const motifs = useOrganise((s) => s.mailbox?.motifs ?? []);
  const boxes = useOrganise((s) => s.mailbox?.boxes ?? []);
  const a = props.action;
  const set = (value: string) => props.onChange({ ...a, value });
  if (a.kind === 'label')
    return (
      <select value={a.value ?? labels[0]?.id ?? ''} onChange={(e) => set(e.target.value)}>
        {labels.map((l) => (
          <option key={l.id} value={l.id}>
            {labelDisplayName(l, t)}
          </option>
        ))}
      </select>
    );
  if (a.kind === 'stamp')
    return (
      <select value={a.value ?? stamps[0]?.id ?? ''} onChange={(e) => set(e.target.value)}>
        {stamps.map((s) => (
          <option key={s.id} value={s.id}>
            {stampDisplayName(s, t, motifs) + (s.enabled ? '' : ` · ${t('rules.action.stampOff')}`)}
          </option>
        ))}
      </select>
    );
  if (a.kind === 'move')
    return (
      <select value={a.value || 'archive'} onChange={(e) => set(e.target.value)}>
        {moveFolders.map((f) => (
          <option key={f} value={f}>
            {f}
          </option>
        ))}
        {boxes.length > 0 && (
          <optgroup label={t('settings.boxes')}>
            {boxes.map((b) => (
              <option key={b.id} value={b.id}>
                {b.name}
              </option>
            ))}
          </optgroup>
        )}
      </select>
    );
  return null;
}

/** A label or stamp action with no value holds the first label or stamp when saved. */
function withShownValue(rule: Rule, firstLabel: string | undefined, firstStamp: string | undefined): Rule {
  const actions = rule.actions.map((a) => {
    if (a.value) return a;
    const first = a.kind === 'label' ? firstLabel : a.kind === 'stamp' ? firstStamp : undefined;
    return first ? { ...a, value: first } : a;
  });
  return { ...rule, actions };
}

export function RuleEditor(props: { rule: Rule; title: string; onClose(): void; onSave(rule: Rule, applyExisting: boolean): void }) {
  const { t } = useTexts();
  const [draft, setDraft] = useState<Rule>(() => structuredClone(props.rule));
  const [applyExisting, setApplyExisting] = useState(false);
  const firstLabel = useOrganise((s) => s.mailbox?.labels[0]?.id);
  const firstStamp = useOrganise((s) => s.mailbox?.stamps[0]?.id);
  const patch = (fields: Partial<Rule>) => setDraft((d) => ({ ...d, ...fields }));
  const quiet = draft.actions.some((a) => a.kind === 'mute' || a.kind === 'notify');
  return (
    <Modal open title={props.title} onClose={props.onClose}>
      <div className="rule-editor" data-rule-editor>
        <TextInput aria-label={t('rules.name')} value={draft.name} onChange={(e) => patch({ name: e.target.value })} />
        <h3>{t('rules.conditions')}</h3>
        <ul className="rule-editor__list">
          {draft.conditions.map((c, i) => (
            <ConditionRow
              key={i}
              condition={c}
              onChange={(next) => patch({ conditions: at(draft.conditions, i, next) })}
              onRemove={() => patch({ conditions: without(draft.conditions, i) })}
            />
          ))}
        </ul>
        <Button onClick={() => patch({ conditions: [...draft.conditions, { field: 'subject', op: 'contains', value: '' }] })}>
          {'+ ' + t('rules.addCondition')}
        </Button>
        <h3>{t('rules.actions')}</h3>
        <ul className="rule-editor__list">
          {draft.actions.map((a, i) => (
            <li key={i} className="rule-editor__line" data-action>
              <select value={a.kind} onChange={(e) => patch({ actions: at(draft.actions, i, { kind: e.target.value as RuleAction['kind'] }) })}>
                {ruleActionKinds.map((k) => (
                  <option key={k} value={k}>
                    {t(`rules.action.${k}`)}
                  </option>
                ))}
              </select>
              <ActionValue action={a} onChange={(next) => patch({ actions: at(draft.actions, i, next) })} />
              <Button size="icon-sm" aria-label="×" onClick={() => patch({ actions: without(draft.actions, i) })}>
                ×
              </Button>
            </li>
          ))}
        </ul>
        <Button onClick={() => patch({ actions: [...draft.actions, { kind: 'star' }] })}>{'+ ' + t('rules.addAction')}</Button>
        {quiet && <p className="org-hint">{t('rules.notifyHint')}</p>}
        <label className="org-switch-row">
          <Switch checked={applyExisting} onCheckedChange={setApplyExisting} label={t('rules.applyExisting')} />
          <span>
            {t('rules.applyExisting')}
            <small className="org-hint">{t('rules.applyExistingHint')}</small>
          </span>
        </label>
        <label className="org-switch-row">
          <Switch checked={draft.enabled} onCheckedChange={(enabled) => patch({ enabled })} label={t('rules.enabled')} />
          <span>{t('rules.enabled')}</span>
        </label>
        <div className="org-modal__actions">
          <Button variant="ghost" onClick={props.onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" onClick={() => props.onSave(withShownValue(draft, firstLabel, firstStamp), applyExisting)}>
            {t('rules.save')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
