import * as Dialog from '@radix-ui/react-dialog';
import { Plus, X } from 'lucide-react';
import { useState, type ChangeEvent } from 'react';
import { Avatar, Button, TextArea, TextInput } from '../components/controls';
import { DateField } from '../components/DateField';
import { useI18n } from '../i18n';
import type { Contact } from '../model/types';
import { draftOf, editorProblem, isDuplicate, type EditorDraft, type TextField } from './editorDraft';
import './contactEditor.css';

const FIELDS: { key: TextField; label: string; type?: string }[] = [
  { key: 'firstName', label: 'contacts.firstName' },
  { key: 'middleName', label: 'contacts.middleName' },
  { key: 'lastName', label: 'contacts.lastName' },
  { key: 'title', label: 'contacts.titleField' },
  { key: 'suffix', label: 'contacts.suffix' },
  { key: 'nickname', label: 'contacts.nickname' },
  { key: 'phonetic', label: 'contacts.phonetic' },
  { key: 'birthday', label: 'contacts.birthday', type: 'date' },
  { key: 'anniversary', label: 'contacts.anniversary', type: 'date' },
  { key: 'company', label: 'contacts.company' },
  { key: 'jobTitle', label: 'contacts.jobTitle' },
  { key: 'department', label: 'contacts.department' },
  { key: 'office', label: 'contacts.office' },
  { key: 'assistant', label: 'contacts.assistant' },
  { key: 'website', label: 'contacts.website' },
];

function readPhoto(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    if (!file.type.startsWith('image/')) return reject(new Error('not an image'));
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unreadable')));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/** The editor of one contact, new or saved. */
export function ContactEditor(props: {
  contact: Contact | null;
  prefill?: { name?: string; email?: string };
  contacts: readonly Contact[];
  onSave(draft: EditorDraft): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [draft, setDraft] = useState(() => draftOf(props.contact, props.prefill));
  const [tried, setTried] = useState(false);
  const [photoFailed, setPhotoFailed] = useState(false);
  const problem = editorProblem(draft);
  const set = (patch: Partial<EditorDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const text = (key: TextField) => (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => set({ [key]: e.target.value });

  const save = () => {
    setTried(true);
    if (!problem) props.onSave(draft);
  };
  const pickPhoto = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    if (!file) return;
    try {
      set({ photo: await readPhoto(file) });
      setPhotoFailed(false);
    } catch {
      setPhotoFailed(true);
    }
  };

  return (
    <Dialog.Root open onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="contact-editor__backdrop" />
        <Dialog.Content className="contact-editor" data-contact-editor aria-describedby={undefined}>
          <Dialog.Title className="contact-editor__title">{t(props.contact ? 'contacts.editTitle' : 'contacts.new')}</Dialog.Title>
          <div className="contact-editor__head">
            <Avatar name={draft.name || draft.email || '?'} hue={0} photo={draft.photo || undefined} size="lg" />
            <label className="contact-editor__photo">
              {t('contacts.changePhoto')}
              <input type="file" accept="image/*" hidden onChange={(e) => void pickPhoto(e)} />
            </label>
            {draft.photo ? (
              <Button variant="ghost" size="sm" onClick={() => set({ photo: '' })}>
                {t('contacts.removePhoto')}
              </Button>
            ) : null}
            {photoFailed ? <span className="contact-editor__problem">{t('contacts.photoFailed')}</span> : null}
          </div>
          <label className="contact-editor__field">
            <span>{t('contacts.name')}</span>
            <TextInput data-contact-name value={draft.name} placeholder={t('contacts.namePlaceholder')} onChange={(e) => set({ name: e.target.value })} />
          </label>
          <label className="contact-editor__field">
            <span>{t('contacts.address')}</span>
            <TextInput data-contact-email value={draft.email} placeholder={t('contacts.addressPlaceholder')} onChange={(e) => set({ email: e.target.value })} />
          </label>
          {tried && problem ? (
            <p className="contact-editor__problem" role="alert" data-contact-problem>
              {t(problem)}
            </p>
          ) : null}
          {!problem && isDuplicate(draft, props.contacts) ? <p className="contact-editor__note">{t('contacts.duplicate')}</p> : null}
          <div className="contact-editor__grid">
            {FIELDS.map((f) => (
              <label key={f.key} className="contact-editor__field">
                <span>{t(f.label)}</span>
                {f.type === 'date' ? (
                  <DateField label={t(f.label)} clearable value={draft[f.key]} onChange={(v) => set({ [f.key]: v })} />
                ) : (
                  <TextInput value={draft[f.key]} onChange={text(f.key)} />
                )}
              </label>
            ))}
          </div>
          <ListEditor
            title={t('contacts.otherEmails')}
            add={t('contacts.addEmail')}
            items={draft.emails}
            labels={['Casa', 'Trabajo', 'Otro']}
            fresh={{ label: 'Otro', email: '' }}
            valueKey="email"
            onChange={(emails) => set({ emails })}
          />
          <ListEditor
            title={t('contacts.phones')}
            add={t('contacts.addPhone')}
            items={draft.phones}
            labels={['Móvil', 'Trabajo', 'Casa', 'Fax', 'Principal', 'Otro']}
            fresh={{ label: 'Móvil', number: '' }}
            valueKey="number"
            onChange={(phones) => set({ phones })}
          />
          <ListEditor
            title={t('contacts.addresses')}
            add={t('contacts.addAddress')}
            items={draft.addresses}
            labels={['Trabajo', 'Casa', 'Otro']}
            fresh={{ label: 'Trabajo', street: '', city: '', postalCode: '' }}
            valueKey="street"
            extraKeys={['city', 'region', 'postalCode', 'country']}
            onChange={(addresses) => set({ addresses })}
          />
          <label className="contact-editor__field">
            <span>{t('contacts.categories')}</span>
            <TextInput value={draft.categories} placeholder={t('contacts.categoriesPlaceholder')} onChange={(e) => set({ categories: e.target.value })} />
          </label>
          <label className="contact-editor__field">
            <span>{t('contacts.notes')}</span>
            <TextArea value={draft.notes} onChange={text('notes')} rows={3} />
          </label>
          <label className="contact-editor__check">
            <input type="checkbox" checked={draft.favorite} onChange={(e) => set({ favorite: e.target.checked })} /> {t('contacts.favorite')}
          </label>
          <div className="contact-editor__buttons">
            <Button variant="ghost" onClick={props.onClose}>
              {t('common.cancel')}
            </Button>
            <Button variant="primary" data-contact-save onClick={save}>
              {t(props.contact ? 'contacts.saveChanges' : 'contacts.save')}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** A list of labelled values (further addresses, phones, postal addresses). */
function ListEditor<T extends { label: string }>(props: {
  title: string;
  add: string;
  items: T[];
  labels: string[];
  fresh: T;
  valueKey: keyof T & string;
  extraKeys?: (keyof T & string)[];
  onChange(items: T[]): void;
}) {
  const { t } = useI18n();
  const change = (index: number, patch: Partial<T>) => props.onChange(props.items.map((item, i) => (i === index ? { ...item, ...patch } : item)));
  const keys = [props.valueKey, ...(props.extraKeys ?? [])];
  return (
    <fieldset className="contact-editor__list">
      <legend>{props.title}</legend>
      {props.items.map((item, index) => (
        <div key={index} className="contact-editor__item">
          <select aria-label={t('contacts.label')} value={item.label} onChange={(e) => change(index, { label: e.target.value } as Partial<T>)}>
            {[...new Set([...props.labels, item.label])].map((l) => (
              <option key={l}>{l}</option>
            ))}
          </select>
          {keys.map((key) => (
            <TextInput key={key} value={String(item[key] ?? '')} onChange={(e) => change(index, { [key]: e.target.value } as Partial<T>)} />
          ))}
          <button type="button" aria-label={t('common.delete')} onClick={() => props.onChange(props.items.filter((_, i) => i !== index))}>
            <X size={14} />
          </button>
        </div>
      ))}
      <Button variant="ghost" size="sm" onClick={() => props.onChange([...props.items, { ...props.fresh }])}>
        <Plus size={14} /> {props.add}
      </Button>
    </fieldset>
  );
}
