import { ArrowDownAZ, ArrowUpZA, Download, Plus, Upload } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { Button, Segmented, TextInput } from '../components/controls';
import { isTextField } from '../components/textField';
import { countedKey, useI18n } from '../i18n';
import type { Contact } from '../model/types';
import { filterContacts } from '../shared/contacts';
import { addressCounts, frequentSenders } from '../shared/frequentSenders';
import { mailStore, showToast, useMailStore } from '../store/port';
import { ContactMenu } from '../views/menus/ContactMenu';
import { ContactCard, type CardActions } from './ContactCard';
import { ContactEditor } from './ContactEditor';
import { DeleteContactsDialog } from './DeleteContactsDialog';
import { inputOf, type EditorDraft } from './editorDraft';
import type { ContactsFormat } from './files/contactsFiles';
import { categoriesOf, contactWeights, groupContacts, type ContactSort } from './order';
import { CONTACT_FILE_TYPES, exportContactsFile, importContactFiles } from './transfer';
import { useRectSelection } from './useRectSelection';
import './contacts.css';

type View = 'bento' | 'card' | 'id';
const emptyList: never[] = [];

/** The address book: search, filter, sort, choose, edit, delete, import and export. */
export function ContactsPage() {
  const { t, language } = useI18n();
  const contacts = useMailStore((s) => s.mailbox?.contacts ?? emptyList);
  const messages = useMailStore((s) => s.mailbox?.messages ?? emptyList);
  const accounts = useMailStore((s) => s.mailbox?.accounts ?? emptyList);
  const [view, setView] = useState<View>('bento');
  const [sort, setSort] = useState<ContactSort>('last');
  const [descending, setDescending] = useState(false);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('');
  const [selection, setSelection] = useState<string[]>([]);
  const [editor, setEditor] = useState<{ contact: Contact | null; prefill?: { name: string; email: string } } | null>(null);
  const [flash, setFlash] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const s = () => mailStore.getState();

  const counts = useMemo(() => addressCounts(messages), [messages]);
  const weights = useMemo(() => contactWeights(contacts, counts), [contacts, counts]);
  const categories = useMemo(() => categoriesOf(contacts, language), [contacts, language]);
  const shown = useMemo(() => filterContacts(contacts, query).filter((c) => !category || (c.categories ?? []).includes(category)), [contacts, query, category]);
  const groups = useMemo(() => groupContacts(shown, sort, descending, language), [shown, sort, descending, language]);
  const suggested = useMemo(() => frequentSenders(contacts, messages, { own: accounts.map((a) => a.email) }), [contacts, messages, accounts]);
  const { rect, handlers } = useRectSelection((ids, add) => setSelection((current) => (add ? [...new Set([...current, ...ids])] : ids)));

  const removeMany = (list: Contact[]) => {
    const removed = list.flatMap((c) => s().deleteContact(c.id) ?? []);
    if (!removed.length) return;
    setSelection([]);
    const names = removed.slice(0, 3).map((c) => c.name);
    showToast({
      tone: 'success',
      title: removed.length === 1 ? t('contacts.deleted') : t('contacts.deletedMany', { n: removed.length }),
      description: names.join(', ') + (removed.length > 3 ? ` ${t('common.andMore')}` : ''),
      action: { label: t('common.undo'), run: () => removed.forEach((c) => s().restoreContact(c)) },
    });
  };
  const [asking, setAsking] = useState<Contact[] | null>(null);
  const askDelete = (list: Contact[]) => {
    if (list.length) setAsking(list);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.key === 'Delete' || e.key === 'Backspace') && !isTextField(e.target) && selection.length) {
        e.preventDefault();
        askDelete(contacts.filter((c) => selection.includes(c.id)));
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const save = (draft: EditorDraft) => {
    const result = s().saveContact(inputOf(draft));
    setEditor(null);
    if (!result) return;
    showToast({ tone: 'success', title: t(result.renamed ? 'contacts.renamed' : 'contacts.created'), description: result.contact.name });
    setFlash(result.contact.id);
    setTimeout(() => setFlash(null), 1600);
  };

  const exportList = async (format: ContactsFormat, list: readonly Contact[]) => {
    try {
      const path = await exportContactsFile(format, list, t('contacts.exportFolderTitle'));
      if (path) showToast({ tone: 'success', title: t(format === 'csv' ? 'contacts.exportSavedCsv' : 'contacts.exportSaved'), description: path });
    } catch {
      showToast({ tone: 'error', title: t('contacts.exportFailed') });
    }
  };

  const importPicked = async (files: FileList | null) => {
    if (!files?.length) return;
    setImporting(true);
    try {
      const picked = [...files].map((f) => ({ name: f.name, bytes: async () => new Uint8Array(await f.arrayBuffer()) }));
      const result = await importContactFiles(picked, (list) => s().importContacts(list));
      if (result.merged)
        showToast({
          tone: 'success',
          title: t('contacts.imported'),
          description: t('contacts.importedCount', { added: result.added, updated: result.updated }),
        });
      else showToast({ tone: 'warning', title: t('contacts.importNone') });
    } finally {
      setImporting(false);
      if (fileInput.current) fileInput.current.value = '';
    }
  };

  const actions: CardActions = {
    see: (c) => {
      s().setQuery(c.email);
      s().setPage('mail');
      s().setView('timeline');
    },
    write: (c) => s().openCompose({ to: c.email }),
    edit: (c) => setEditor({ contact: c }),
    remove: (c) => askDelete([c]),
    exportOne: (c) => void exportList('vcard', [c]),
  };
  const pick = (contact: Contact) => (e: MouseEvent) => {
    if (e.ctrlKey || e.metaKey) setSelection((cur) => (cur.includes(contact.id) ? cur.filter((id) => id !== contact.id) : [...cur, contact.id]));
  };
  const chosen = contacts.filter((c) => selection.includes(c.id));

  return (
    <main className="contacts-page" data-contacts-page>
      <header className="contacts-page__head">
        <div>
          <h1>{t('contacts.title')}</h1>
          <p className="contacts-page__count">{contacts.length === 1 ? t('contacts.countOne') : t('contacts.count', { n: contacts.length })}</p>
        </div>
        <div className="contacts-page__tools">
          <TextInput
            type="search"
            aria-label={t('contacts.search')}
            placeholder={t('contacts.search')}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            data-contacts-search
          />
          <select data-contact-categories aria-label={t('contacts.filterCategory')} value={category} onChange={(e) => setCategory(e.target.value)}>
            <option value="">{t('contacts.allCategories')}</option>
            {categories.map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
          <select aria-label={t('contacts.sort')} value={sort} onChange={(e) => setSort(e.target.value as ContactSort)}>
            <option value="last">{t('contacts.sortLast')}</option>
            <option value="first">{t('contacts.sortFirst')}</option>
            <option value="company">{t('contacts.sortCompany')}</option>
          </select>
          <Button variant="ghost" size="icon" aria-label={t(descending ? 'contacts.sortDesc' : 'contacts.sortAsc')} onClick={() => setDescending(!descending)}>
            {descending ? <ArrowUpZA size={16} /> : <ArrowDownAZ size={16} />}
          </Button>
          <Segmented<View>
            size="sm"
            label={t('contacts.viewLabel')}
            value={view}
            onChange={setView}
            choices={[
              { value: 'bento', label: t('contacts.viewBento') },
              { value: 'card', label: t('contacts.viewCard') },
              { value: 'id', label: t('contacts.viewId') },
            ]}
          />
          <Button variant="secondary" data-contacts-import disabled={importing} onClick={() => fileInput.current?.click()}>
            <Upload size={15} /> {t(importing ? 'contacts.importing' : 'contacts.import')}
          </Button>
          <input
            ref={fileInput}
            type="file"
            multiple
            hidden
            accept={CONTACT_FILE_TYPES}
            data-contacts-file
            onChange={(e) => void importPicked(e.target.files)}
          />
          <details className="contacts-export">
            <summary
              className="pel-btn pel-btn--secondary pel-btn--md"
              aria-disabled={!contacts.length}
              onClick={(e) => !contacts.length && e.preventDefault()}
            >
              <Download size={15} /> {t('contacts.export')}
            </summary>
            <div className="menu contacts-export__menu">
              {(['vcard', 'csv', 'json'] as const).map((format) => (
                <button
                  key={format}
                  type="button"
                  className="menu__item"
                  data-contacts-export={format}
                  onClick={() => void exportList(format, chosen.length ? chosen : contacts)}
                >
                  {t(format === 'vcard' ? 'contacts.exportVcard' : format === 'csv' ? 'contacts.exportCsv' : 'contacts.exportJson')}
                </button>
              ))}
            </div>
          </details>
          <Button variant="primary" data-contacts-new onClick={() => setEditor({ contact: null })}>
            <Plus size={15} /> {t('contacts.new')}
          </Button>
        </div>
      </header>

      {selection.length ? (
        <div className="contacts-page__selection">
          {t(countedKey('contacts.selectionCount', selection.length), { n: selection.length })}
          <Button variant="danger" size="sm" onClick={() => askDelete(chosen)}>
            {t(countedKey('contacts.selectionDelete', selection.length))}
          </Button>
          <Button variant="ghost" size="sm" onClick={() => setSelection([])}>
            {t('contacts.selectionClear')}
          </Button>
        </div>
      ) : null}

      {suggested.length ? (
        <section className="contacts-suggested" data-contacts-suggested>
          <h2>{t('contacts.suggested')}</h2>
          <ul>
            {suggested.map(({ contact, count }) => (
              <li key={contact.id}>
                <button type="button" onClick={() => setEditor({ contact: null, prefill: { name: contact.name, email: contact.email } })}>
                  {contact.name} <span>{contact.email}</span> <em>{count}</em>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}

      <div className="contacts-page__body">
        <div className="contacts-page__groups" data-contact-area {...handlers}>
          {!contacts.length ? <p className="contacts-page__empty">{t('contacts.empty')}</p> : null}
          {contacts.length && !shown.length ? <p className="contacts-page__empty">{t('contacts.noResults')}</p> : null}
          {groups.map((group) => (
            <section key={group.letter} id={`contacts-${group.letter}`} className="contacts-group">
              <h2 className="contacts-group__letter">{group.letter}</h2>
              <div className={`contacts-group__cards contacts-group__cards--${view}`}>
                {group.contacts.map((contact) => (
                  <ContactMenu
                    key={contact.id}
                    contact={contact}
                    onEdit={actions.edit}
                    onDelete={actions.remove}
                    onExport={(format, c) => void exportList(format, [c])}
                  >
                    <ContactCard
                      contact={contact}
                      view={view}
                      weight={weights.get(contact.id)?.weight ?? 0}
                      selected={selection.includes(contact.id)}
                      flash={flash === contact.id}
                      actions={actions}
                      onPick={pick(contact)}
                    />
                  </ContactMenu>
                ))}
              </div>
            </section>
          ))}
          {rect ? <div className="contacts-page__rubber" style={{ left: rect.x, top: rect.y, width: rect.w, height: rect.h }} /> : null}
        </div>
        <nav className="contacts-page__rail" data-contact-rail aria-label={t('contacts.alphabet')}>
          {groups.map((g) => (
            <a
              key={g.letter}
              href={`#contacts-${g.letter}`}
              onClick={(e) => (e.preventDefault(), document.getElementById(`contacts-${g.letter}`)?.scrollIntoView())}
            >
              {g.letter}
            </a>
          ))}
        </nav>
      </div>

      {asking ? (
        <DeleteContactsDialog
          contacts={asking}
          onDelete={() => {
            setAsking(null);
            removeMany(asking);
          }}
          onClose={() => setAsking(null)}
        />
      ) : null}
      {editor ? <ContactEditor contact={editor.contact} prefill={editor.prefill} contacts={contacts} onSave={save} onClose={() => setEditor(null)} /> : null}
    </main>
  );
}
