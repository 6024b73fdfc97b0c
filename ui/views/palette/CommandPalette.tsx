import {
  Calendar,
  Columns3,
  Focus,
  Inbox,
  LayoutGrid,
  ListTree,
  Mail,
  Moon,
  Paperclip,
  RefreshCw,
  Search,
  Settings,
  ShieldAlert,
  Sun,
  Tag,
  User,
  Users,
  Wand2,
  type LucideIcon,
} from 'lucide-react';
import { useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Kbd, Segmented } from '../../components/controls';
import { labelDisplayName } from '../../model/labelText';
import { localSearch } from '../../model/search';
import { useTheme } from '../../theme/ThemeProvider';
import { cx } from '../../theme/colors';
import { addShadowSprite } from '../../theme/shadowSprites';
import { useMail, useMailApi, useTexts, type SearchResultShape } from '../port';
import { matchCommands, moveHighlight, paletteEntries, type PaletteEntry } from './entries';
import { useModalFocus } from './useModalFocus';
import './palette.css';

interface PaletteCommand {
  id: string;
  label: string;
  icon: LucideIcon;
  run(): void;
}

type Entry = PaletteEntry<SearchResultShape['messages'][number], SearchResultShape['contacts'][number], SearchResultShape['labels'][number]>;
const EMPTY: SearchResultShape = { messages: [], contacts: [], labels: [] };

function usePaletteKeys() {
  const api = useMailApi();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'k') {
        e.preventDefault();
        api.getState().setCommandOpen(!api.getState().commandOpen);
      } else if (e.key === 'Escape' && api.getState().commandOpen) api.getState().setCommandOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [api]);
}

/**
 * Jumps, a few actions and search over mail, contacts and labels from one field. Closed, it
 * follows only whether it is open: a read mark or a selection does not draw it again.
 */
export function CommandPalette() {
  const open = useMail((s) => s.commandOpen);
  usePaletteKeys();
  return open ? <PaletteBox /> : null;
}

/** The palette's box, mounted while it is open. */
function PaletteBox() {
  const api = useMailApi();
  const { t, language } = useTexts();
  const { theme, setTheme } = useTheme();
  const query = useMail((s) => s.query);
  const mailbox = useMail((s) => s.mailbox);
  const accountId = useMail((s) => s.accountId);
  const demonstration = useMail((s) => s.origin.simulated);
  const [scope, setScope] = useState<'account' | 'all'>('account');
  const [highlight, setHighlight] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  // its shadow as a picture, drawn after this first opening for the next ones
  useEffect(() => addShadowSprite('palette'), []);
  useModalFocus(true, box, input);
  useEffect(() => setHighlight(0), [query]);

  const everywhere = accountId === '' || scope === 'all';
  const searchAccount = everywhere ? '' : accountId;
  // Searched behind the first paint: the field shows at once and the matches over a large
  // mailbox follow in a render that yields to the user's keys.
  const searched = useDeferredValue(query, '');
  const local = useMemo(() => (mailbox && searched ? localSearch(mailbox, searched, { accountId: searchAccount }) : EMPTY), [mailbox, searched, searchAccount]);
  const [found, setFound] = useState<{ key: unknown[]; result: SearchResultShape } | null>(null);
  useEffect(() => {
    if (!mailbox) return;
    let current = true;
    const key = [mailbox, searched, searchAccount];
    Promise.resolve(api.getState().search?.(searched, { accountId: searchAccount }) ?? null).then(
      (result) => current && result && setFound({ key, result }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [api, mailbox, searched, searchAccount]);
  const fresh = found && found.key[0] === mailbox && found.key[1] === searched && found.key[2] === searchAccount;
  const result = fresh ? found.result : local;

  const close = () => api.getState().setCommandOpen(false);
  const commands = useMemo<PaletteCommand[]>(() => {
    const s = () => api.getState();
    const go = (view: 'desk' | 'timeline' | 'board') => () => {
      s().setPage('mail');
      s().setView(view);
    };
    return [
      { id: 'nav-desk', label: t('nav.desk'), icon: LayoutGrid, run: go('desk') },
      { id: 'nav-timeline', label: t('nav.timeline'), icon: ListTree, run: go('timeline') },
      { id: 'nav-board', label: t('nav.board'), icon: Columns3, run: go('board') },
      { id: 'nav-calendar', label: t('nav.calendar'), icon: Calendar, run: () => s().setPage('calendar') },
      { id: 'nav-attachments', label: t('nav.attachments'), icon: Paperclip, run: () => s().setPage('attachments') },
      { id: 'nav-contacts', label: t('nav.contacts'), icon: Users, run: () => s().setPage('contacts') },
      { id: 'nav-rules', label: t('nav.rules'), icon: Wand2, run: () => s().setPage('rules') },
      { id: 'nav-threats', label: t('nav.threats'), icon: ShieldAlert, run: () => s().setPage('threats') },
      { id: 'nav-settings', label: t('nav.settings'), icon: Settings, run: () => s().openSettings() },
      { id: 'act-compose', label: t('compose.title'), icon: Mail, run: () => s().openCompose() },
      { id: 'act-focus', label: t('common.focus'), icon: Focus, run: () => s().toggleFocus() },
      theme === 'dark'
        ? { id: 'act-theme', label: t('settings.theme.light'), icon: Sun, run: () => setTheme('light') }
        : { id: 'act-theme', label: t('settings.theme.dark'), icon: Moon, run: () => setTheme('dark') },
      // Starting the sample mailbox again only makes sense against the demonstration server.
      ...(demonstration ? [{ id: 'act-reset', label: t('settings.reset'), icon: RefreshCw, run: () => s().reset() }] : []),
    ];
  }, [api, t, theme, setTheme, demonstration]);

  const matched = matchCommands(commands, query);
  const entries: Entry[] = paletteEntries(matched, result);
  const accounts = new Map((mailbox?.accounts ?? []).map((a) => [a.id, a]));
  const showScope = accountId !== '' && (mailbox?.accounts.length ?? 0) > 1;

  const run = (entry: Entry, how: 'click' | 'enter') => {
    const s = api.getState();
    if (entry.kind === 'command') {
      (entry.value as PaletteCommand).run();
      close();
    } else if (entry.kind === 'message') {
      s.open(entry.value.id);
      close();
    } else if (entry.kind === 'contact') {
      if (how === 'click') s.openCompose({ to: entry.value.email });
      else s.setQuery(entry.value.name);
    } else {
      s.setFolder('inbox');
      s.setLabelFilter(entry.value.id);
      close();
    }
  };

  let index = -1;
  const row = (entry: Entry, body: React.ReactNode) => {
    index += 1;
    const i = index;
    return (
      <li
        key={`${entry.kind}:${'id' in entry.value ? entry.value.id : i}`}
        role="option"
        aria-selected={i === highlight}
        className={cx('pal__row', i === highlight && 'pal__row--on')}
        onMouseMove={() => setHighlight(i)}
        onClick={() => run(entry, 'click')}
      >
        {body}
      </li>
    );
  };
  const group = (kind: Entry['kind'], titleKey: string, draw: (e: Entry) => React.ReactNode) => {
    const list = entries.filter((e) => e.kind === kind);
    if (list.length === 0) return null;
    return (
      <div className="pal__group" key={kind}>
        <div className="pal__heading">{t(titleKey)}</div>
        <ul role="listbox">{list.map((e) => row(e, draw(e)))}</ul>
      </div>
    );
  };

  // A plain modal box: a dialog library's scroll lock, focus scope and aria-hidden on the rest
  // of the page restyle every element of a full desk before the palette can show. The backdrop
  // covers the page, so nothing behind it is scrolled or clicked meanwhile.
  return createPortal(
    <>
      <div className="pal__backdrop" aria-label={t('common.close')} onClick={close} />
      <div ref={box} role="dialog" aria-modal="true" className="pal" aria-label={t('search.placeholder')}>
        <div className="pal__field">
          <Search size={16} />
          <input
            ref={input}
            value={query}
            placeholder={t('search.placeholder')}
            aria-label={t('search.placeholder')}
            onChange={(e) => api.getState().setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
                e.preventDefault();
                setHighlight((h) => moveHighlight(h, e.key === 'ArrowDown' ? 1 : -1, entries.length));
              } else if (e.key === 'Enter') {
                e.preventDefault();
                const entry = entries[highlight];
                if (entry) run(entry, 'enter');
              }
            }}
          />
          <Kbd>esc</Kbd>
        </div>
        {showScope && (
          <div className="pal__scope">
            <Segmented<'account' | 'all'>
              size="sm"
              label={t('search.scope')}
              value={scope}
              onChange={setScope}
              choices={[
                { value: 'account', label: t('search.scope.account') },
                { value: 'all', label: t('search.scope.all') },
              ]}
            />
          </div>
        )}
        <div className="pal__list">
          {entries.length === 0 ? (
            <div className="pal__empty">
              <p className="pal__empty-title">{t('empty.search.title')}</p>
              <p>{t('empty.search.body')}</p>
            </div>
          ) : (
            <>
              {group('command', 'search.actions', (e) => {
                const c = e.value as PaletteCommand;
                const Icon = c.icon;
                return (
                  <>
                    <Icon size={15} className="pal__icon" />
                    {c.label}
                  </>
                );
              })}
              {group('message', 'search.messages', (e) => {
                const m = e.value as SearchResultShape['messages'][number];
                const account = everywhere ? accounts.get(m.accountId) : undefined;
                return (
                  <>
                    <Inbox size={15} className="pal__icon" />
                    <span className="pal__main">{m.subject || '—'}</span>
                    <span className="pal__sub">{m.from.name || m.from.email}</span>
                    {account && (
                      <span className="pal__account">
                        <span className="pal__dot" style={{ background: account.color }} />
                        {account.name}
                      </span>
                    )}
                  </>
                );
              })}
              {group('contact', 'search.contacts', (e) => {
                const c = e.value as SearchResultShape['contacts'][number];
                return (
                  <>
                    <User size={15} className="pal__icon" />
                    <span className="pal__main">{c.name}</span>
                    <span className="pal__sub">{c.email}</span>
                  </>
                );
              })}
              {group('label', 'search.labels', (e) => {
                const l = e.value as SearchResultShape['labels'][number];
                return (
                  <>
                    <Tag size={15} className="pal__icon" style={{ color: l.color }} />
                    <span className="pal__main">{labelDisplayName(l, t)}</span>
                  </>
                );
              })}
            </>
          )}
        </div>
        <footer className="pal__foot">
          <Kbd>↑</Kbd>
          <Kbd>↓</Kbd> {t('search.hint')}
          <Kbd>↵</Kbd> {language === 'es' ? 'abrir' : 'open'}
        </footer>
      </div>
    </>,
    document.body,
  );
}
