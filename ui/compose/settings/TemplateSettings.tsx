// Templates: the list and the editor with its markers.
import { useRef, useState } from 'react';
import { Button, TextArea, TextInput } from '../../components/controls';
import { useI18n } from '../../i18n/I18nProvider';
import type { Template } from '../../model/types';
import { insertMarker, markerCounts, templateFields } from '../../shared/templates';
import { showToast } from '../../store/port';
import { useCompose, useComposeApi } from '../port';
import { DeleteButton, EditorButtons, WritingBlock } from './WritingBlock';

const none: never[] = [];

export function TemplateSettings() {
  const { t } = useI18n();
  const api = useComposeApi();
  const templates = useCompose((s) => s.mailbox?.templates ?? none);
  const [editing, setEditing] = useState<Template | null>(null);
  return (
    <WritingBlock
      testId="settings-templates"
      title={t('settings.templates')}
      newLabel={t('settings.templateNew')}
      onNew={() => setEditing({ id: `tpl-${Date.now().toString(36)}`, name: '', subject: '', body: '' })}
      emptyNote={templates.length === 0 ? t('settings.templatesNone') : null}
      editor={editing && <TemplateEditor template={editing} done={() => setEditing(null)} />}
    >
      {templates.map((x) => {
        const fields = templateFields(x).length;
        return (
          <li key={x.id}>
            <strong>{x.name}</strong>
            <span className="writing-muted">
              {x.subject || x.body.split('\n')[0]}
              {fields ? ` · ${fields}` : ''}
            </span>
            <Button size="sm" onClick={() => setEditing(x)}>
              {t('common.edit')}
            </Button>
            <DeleteButton onDelete={() => api.getState().deleteTemplate(x.id)} done={t('settings.templateDeleted')} />
          </li>
        );
      })}
    </WritingBlock>
  );
}

function TemplateEditor({ template, done }: { template: Template; done(): void }) {
  const { t } = useI18n();
  const api = useComposeApi();
  const [draft, setDraft] = useState(template);
  const [marker, setMarker] = useState('');
  const body = useRef<HTMLTextAreaElement>(null);
  const markers = markerCounts(`${draft.subject}\n${draft.body}`);
  const valid = draft.name.trim() !== '' && draft.body.trim() !== '';
  const insert = () => {
    const out = insertMarker(draft.body, marker, body.current?.selectionStart ?? draft.body.length);
    if (!out) return;
    setDraft({ ...draft, body: out.text });
    setMarker('');
    requestAnimationFrame(() => body.current?.setSelectionRange(out.caret, out.caret));
  };
  const save = () => {
    if (!valid) return;
    api.getState().saveTemplate({ ...draft, name: draft.name.trim() });
    showToast({ tone: 'success', title: t('templates.saved') });
    done();
  };
  return (
    <div className="writing-editor" data-testid="template-editor">
      <label>
        <span>{t('settings.templateName')}</span>
        <TextInput value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
      </label>
      <label>
        <span>{t('settings.templateSubject')}</span>
        <TextInput value={draft.subject} onChange={(e) => setDraft({ ...draft, subject: e.target.value })} />
      </label>
      <label>
        <span>{t('settings.templateBody')}</span>
        <TextArea ref={body} value={draft.body} onChange={(e) => setDraft({ ...draft, body: e.target.value })} />
      </label>
      <div className="writing-markers">
        <TextInput value={marker} placeholder={t('settings.templateMarkerNamePlaceholder')} onChange={(e) => setMarker(e.target.value)} />
        <Button size="sm" onClick={insert} disabled={!marker.trim()}>
          {t('settings.templateInsertMarker')}
        </Button>
      </div>
      <p className="writing-chips">
        {markers.length === 0
          ? t('settings.templateNoMarkers')
          : markers.map((m) => (
              <span key={m.key} className="writing-badge">
                {m.label}
                {m.count > 1 ? ` ×${m.count}` : ''}
              </span>
            ))}
      </p>
      <EditorButtons valid={valid} save={save} cancel={done} />
    </div>
  );
}
