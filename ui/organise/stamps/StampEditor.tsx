// The editor of a new stamp: name, motif, and an optional condition of its own.
import { useState } from 'react';
import { Button, TextInput } from '../../components/controls';
import { builtinMotifs, motifToneColor } from '../../model/catalog';
import { stampCriteria } from '../../model/stampText';
import type { Message, RuleCondition, Stamp } from '../../model/types';
import { moveFolders, ruleOps } from '../../rules/match';
import { useOrganise, useTexts } from '../port';
import { MotifEditor } from './MotifEditor';
import { MotifIcon } from '../../views/envelope/MotifIcon';

const stampFields = ['from', 'subject', 'to', 'folder', 'has-attachment', 'newsletter'] as const;
type StampField = (typeof stampFields)[number] | '';
const yesNo = (field: StampField) => field === 'has-attachment' || field === 'newsletter';

/** Whether the editor's condition can be saved, and the condition it saves. */
export function stampCondition(field: StampField, op: RuleCondition['op'], value: string): { ok: boolean; match?: RuleCondition } {
  if (field === '') return { ok: true };
  if (yesNo(field)) return { ok: true, match: { field, op: 'is', value: 'true' } };
  if (field === 'folder') return value ? { ok: true, match: { field, op: 'is', value } } : { ok: false };
  return value.trim() ? { ok: true, match: { field, op, value } } : { ok: false };
}

export function StampEditor({ onSave, onCancel, prefill }: { onSave(stamp: Stamp): void; onCancel(): void; prefill?: Message }) {
  const { t } = useTexts();
  const own = useOrganise((s) => s.mailbox?.motifs ?? []);
  const [name, setName] = useState('');
  const [motif, setMotif] = useState('oficial');
  const [field, setField] = useState<StampField>('');
  const [op, setOp] = useState<RuleCondition['op']>('contains');
  const [value, setValue] = useState('');
  const [motifPanel, setMotifPanel] = useState(false);
  const condition = stampCondition(field, op, value);
  const chooseField = (next: StampField) => {
    setField(next);
    if (next === 'folder' && !(moveFolders as readonly string[]).includes(value)) setValue('');
  };
  const criteria = prefill ? stampCriteria(prefill) : [];
  const pressed = criteria.find((c) => c.condition.field === field && c.condition.value.trim().toLowerCase() === value.trim().toLowerCase());
  const save = () => {
    const stamp: Stamp = { id: `stamp-${Date.now().toString(36)}`, name: name.trim(), motif, builtin: false, enabled: true };
    onSave(condition.match ? { ...stamp, match: condition.match } : stamp);
  };
  return (
    <div className="stamp-editor" data-stamp-editor>
      <label>
        {t('settings.stampName')}
        <TextInput value={name} placeholder={t('settings.stampNamePlaceholder')} onChange={(e) => setName(e.target.value)} />
      </label>
      <div role="group" aria-label={t('settings.stampMotif')} className="org-grid">
        {builtinMotifs.map((m) => (
          <button key={m.id} type="button" className="org-motif-choice" aria-pressed={motif === m.id} onClick={() => setMotif(m.id)}>
            <MotifIcon name={m.icon} color={motifToneColor(m.tone)} />
            {t(`stamp.motif.${m.id}`)}
          </button>
        ))}
        {own.map((m) => (
          <button key={m.id} type="button" className="org-motif-choice" aria-pressed={motif === m.id} onClick={() => setMotif(m.id)}>
            <MotifIcon name={m.icon} color={motifToneColor(m.tone)} />
            {m.name}
          </button>
        ))}
        <button type="button" className="org-motif-choice" aria-expanded={motifPanel} onClick={() => setMotifPanel((v) => !v)}>
          {t('settings.stampMotifNew')}
        </button>
      </div>
      {motifPanel && (
        <MotifEditor
          selected={motif}
          onCreated={(id) => {
            setMotif(id);
            setMotifPanel(false);
          }}
        />
      )}
      <h4>{t('settings.stampWhen')}</h4>
      {criteria.length > 0 && (
        <div className="org-grid">
          {criteria.map((c) => (
            <Button
              key={c.id}
              size="sm"
              aria-pressed={pressed?.id === c.id}
              onClick={() => {
                setField(c.condition.field as StampField);
                setOp(c.condition.op);
                setValue(c.condition.value);
              }}
            >
              {t(`stamp.criterion.${c.id}`)}
            </Button>
          ))}
        </div>
      )}
      <div className="rule-editor__line">
        <select aria-label={t('settings.stampWhen')} value={field} onChange={(e) => chooseField(e.target.value as StampField)}>
          <option value="">{t('settings.stampNoCondition')}</option>
          {stampFields.map((f) => (
            <option key={f} value={f}>
              {t(`condition.field.${f}`)}
            </option>
          ))}
        </select>
        {(field === 'from' || field === 'subject' || field === 'to') && (
          <>
            <select aria-label={t(`condition.field.${field}`)} value={op} onChange={(e) => setOp(e.target.value as RuleCondition['op'])}>
              {ruleOps.map((o) => (
                <option key={o} value={o}>
                  {t(`condition.op.${o}`)}
                </option>
              ))}
            </select>
            <TextInput placeholder={t('rules.valuePlaceholder')} value={value} onChange={(e) => setValue(e.target.value)} />
          </>
        )}
        {field === 'folder' && (
          <select aria-label={t('condition.field.folder')} value={value} onChange={(e) => setValue(e.target.value)}>
            <option value="">—</option>
            {moveFolders.map((f) => (
              <option key={f} value={f}>
                {t(`folders.${f}`)}
              </option>
            ))}
          </select>
        )}
      </div>
      <div className="org-modal__actions">
        <Button onClick={onCancel}>{t('common.cancel')}</Button>
        <Button variant="primary" disabled={!condition.ok} onClick={save}>
          {t('common.save')}
        </Button>
      </div>
    </div>
  );
}
