// The motif panel inside the stamp editor: make a motif, list and delete one's own.
import { useState } from 'react';
import { Button, TextInput } from '../../components/controls';
import { builtinMotifs, motifIconNames, motifTones, motifToneColor } from '../../model/catalog';
import { newMotifId } from '../../model/boxes';
import type { MotifToneId } from '../../model/types';
import { showToast, useOrganise, useOrganiseApi, useTexts } from '../port';
import { MotifIcon } from '../../views/envelope/MotifIcon';
import { StampMark } from '../../views/envelope/StampMark';

const PREVIEW = 'motif-preview';

export function MotifEditor({ onCreated }: { selected: string; onCreated(id: string): void }) {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const own = useOrganise((s) => s.mailbox?.motifs ?? []);
  const [name, setName] = useState('');
  const [icon, setIcon] = useState('ban');
  const [tone, setTone] = useState<MotifToneId>('wax');
  const create = () => {
    const id = newMotifId(name, [...builtinMotifs.map((m) => m.id), ...own.map((m) => m.id)]);
    api.getState().saveMotif({ id, name: name.trim(), icon, tone });
    setName('');
    onCreated(id);
    showToast({ tone: 'success', title: t('settings.stampMotifAdded') });
  };
  return (
    <section className="org-card" aria-label={t('settings.stampMotifNew')} data-motif-editor>
      <h4>{t('settings.stampMotifNew')}</h4>
      <p className="org-hint">{t('settings.stampMotifHint')}</p>
      <label>
        {t('settings.stampMotifName')}
        <TextInput value={name} placeholder={t('settings.stampMotifNamePlaceholder')} onChange={(e) => setName(e.target.value)} />
      </label>
      <div role="group" aria-label={t('settings.stampMotifIcon')} className="org-grid">
        {motifIconNames.map((n) => (
          <button key={n} type="button" className="org-icon-choice" aria-label={n} aria-pressed={icon === n} onClick={() => setIcon(n)}>
            <MotifIcon name={n} />
          </button>
        ))}
      </div>
      <div role="group" aria-label={t('settings.stampMotifTone')} className="org-grid">
        {motifTones.map((m) => (
          <button
            key={m.id}
            type="button"
            className="org-swatch"
            aria-label={m.id}
            aria-pressed={tone === m.id}
            style={{ backgroundColor: m.color }}
            onClick={() => setTone(m.id)}
          />
        ))}
      </div>
      <span className="org-motif-preview" data-motif-preview>
        <StampMark
          stamp={{ id: PREVIEW, name: name.trim(), motif: PREVIEW, builtin: false, enabled: true }}
          motifs={[{ id: PREVIEW, name: name.trim(), icon, tone }]}
          size="lg"
        />
      </span>
      <Button variant="primary" disabled={!name.trim()} onClick={create}>
        {t('settings.stampMotifCreate')}
      </Button>
      {own.length > 0 && (
        <>
          <h4>{t('settings.stampMotifOwn')}</h4>
          <ul className="org-rules">
            {own.map((m) => (
              <li key={m.id} className="org-stamp">
                <MotifIcon name={m.icon} color={motifToneColor(m.tone)} />
                <span className="org-stamp__text">{m.name}</span>
                <Button
                  size="sm"
                  variant="danger"
                  aria-label={`${t('settings.stampMotifDelete')}: ${m.name}`}
                  onClick={() => {
                    api.getState().deleteMotif(m.id);
                    showToast({ tone: 'success', title: t('settings.stampMotifDeleted') });
                  }}
                >
                  ×
                </Button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
