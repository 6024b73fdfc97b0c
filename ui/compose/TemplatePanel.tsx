// The footer's templates: choosing one, filling its blanks, and saving the letter as one.
import { useMemo, useState } from 'react';
import type { Draft, Template } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';
import { fillTemplate, missingFields, templateFields, templateTitle } from '../shared/templates';
import { stripSignature } from '../shared/signature';
import { showToast } from '../store/port';
import { useCompose, useComposeApi } from './port';

export type TemplateMode = { kind: 'menu' } | { kind: 'insert'; id: string } | { kind: 'save' };

export function TemplatePanel(props: { mode: TemplateMode; templates: readonly Template[]; draft: Draft; onMode(mode: TemplateMode | null): void }) {
  const { t } = useI18n();
  const template = props.mode.kind === 'insert' ? props.templates.find((x) => x.id === (props.mode as { id: string }).id) : undefined;
  return (
    <div className="compose-template-panel" data-testid="compose-templates" role="dialog">
      {props.mode.kind === 'menu' && (
        <div className="compose-menu">
          {props.templates.length === 0 && <p className="compose-hint">{t('templates.none')}</p>}
          {props.templates.map((x) => (
            <button key={x.id} type="button" onClick={() => props.onMode({ kind: 'insert', id: x.id })}>
              {x.name}
            </button>
          ))}
          <button type="button" onClick={() => props.onMode({ kind: 'save' })}>
            {t('templates.saveAs')}
          </button>
        </div>
      )}
      {template && <InsertTemplate template={template} draft={props.draft} done={() => props.onMode(null)} />}
      {props.mode.kind === 'save' && <SaveTemplate draft={props.draft} done={() => props.onMode(null)} />}
      {props.mode.kind !== 'menu' && !template && props.mode.kind !== 'save' && <p>{t('templates.none')}</p>}
      <button type="button" className="compose-link" onClick={() => props.onMode(null)}>
        {t('common.close')}
      </button>
    </div>
  );
}

function InsertTemplate({ template, draft, done }: { template: Template; draft: Draft; done(): void }) {
  const { t } = useI18n();
  const api = useComposeApi();
  const fields = useMemo(() => templateFields(template), [template]);
  const [values, setValues] = useState<Record<string, string>>({});
  const [mode, setMode] = useState<'replace' | 'append'>('replace');
  const signatures = useCompose((s) => s.mailbox?.signatures);
  const missing = missingFields(template, values);
  const preview = fillTemplate(template, values);
  const hasText = stripSignature(draft.body, signatures ?? []).trim() !== '';
  const insert = () => {
    api.getState().applyTemplateToDraft(template.id, values, mode);
    showToast({ tone: 'success', title: t('compose.templateInserted'), description: template.name });
    done();
  };
  return (
    <div className="compose-menu-form">
      <strong>{template.name}</strong>
      {fields.map((f) => (
        <label key={f.key}>
          <span>{f.label}</span>
          <input value={values[f.key] ?? ''} onChange={(e) => setValues({ ...values, [f.key]: e.target.value })} />
        </label>
      ))}
      {hasText && (
        <div className="compose-choice" role="radiogroup">
          <label>
            <input type="radio" checked={mode === 'replace'} onChange={() => setMode('replace')} />
            {t('templates.replace')}
          </label>
          <label>
            <input type="radio" checked={mode === 'append'} onChange={() => setMode('append')} />
            {t('templates.append')}
          </label>
        </div>
      )}
      <div className="compose-template-preview">
        <em>{preview.subject}</em>
        <p>{preview.body || '—'}</p>
      </div>
      {missing.length > 0 && (
        <p className="compose-hint">
          {t('templates.missing')}: {missing.map((f) => f.label).join(', ')}
        </p>
      )}
      <button type="button" disabled={missing.length > 0} onClick={insert}>
        {t('templates.insertAction')}
      </button>
    </div>
  );
}

function SaveTemplate({ draft, done }: { draft: Draft; done(): void }) {
  const { t } = useI18n();
  const api = useComposeApi();
  const [name, setName] = useState(() => templateTitle(draft.subject));
  const save = () => {
    if (!name.trim() || (!draft.subject.trim() && !draft.body.trim())) return;
    api.getState().saveTemplate({ id: `tpl-${Date.now().toString(36)}`, name: name.trim(), subject: draft.subject, body: draft.body });
    showToast({ tone: 'success', title: t('templates.saved'), description: name.trim() });
    done();
  };
  return (
    <div className="compose-menu-form">
      <label>
        <span>{t('templates.askName')}</span>
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <button type="button" disabled={!name.trim()} onClick={save}>
        {t('templates.saveAs')}
      </button>
    </div>
  );
}
