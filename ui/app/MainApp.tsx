// The main window's application frame: a plain, functional surface over the store
// (top bar, account tabs, folders, the message list, the window-to-window listeners and
// the keyboard shortcuts). The mail views replace its body.
import { useEffect, useRef } from 'react';
import { isDesktop } from '../bridge/bridge';
import { listen } from '../bridge/events';
import { formatStamp } from '../i18n/dates';
import { useI18n } from '../i18n/I18nProvider';
import { folderMessages } from '../model/operations';
import { mailStore, useMailStore } from '../store';
import { openParam } from './routes';
import { Toasts } from './Toasts';
import { showCurrentWindow } from './windows';

const folders = ['inbox', 'starred', 'snoozed', 'outbox', 'sent', 'drafts', 'archive', 'spam', 'trash'] as const;

function typingTarget(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable || el.getAttribute('role') === 'textbox';
}

function useFrameListeners() {
  useEffect(() => {
    if (!isDesktop()) return;
    const stops = [
      listen('tray-compose', () => mailStore.getState().openCompose()),
      listen<{ id?: unknown }>('letter-dock', (event) => {
        const id = event.payload?.id;
        if (typeof id !== 'string' || !id) return;
        void showCurrentWindow().then(() => mailStore.getState().dockWindow(id));
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, []);
}

function useOpenParamOnce() {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const id = openParam(window.location.search);
    if (!id) return;
    if (mailStore.getState().mailbox?.messages.some((m) => m.id === id)) mailStore.getState().open(id, null, 'sheet');
    window.history.replaceState(null, '', window.location.pathname);
  }, []);
}

function useShortcuts() {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (typingTarget(event.target)) return;
      const s = mailStore.getState();
      const accounts = s.mailbox?.accounts ?? [];
      if (event.ctrlKey && !event.metaKey && !event.altKey && /^[0-3]$/.test(event.key)) {
        event.preventDefault();
        const n = Number(event.key);
        s.setAccount(n === 0 ? '' : accounts[n - 1]?.id ?? '');
        return;
      }
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.key === 'c') {
        event.preventDefault();
        s.openCompose();
      } else if (event.key === '/') {
        event.preventDefault();
        s.setCommandOpen(true);
      } else if (event.key === '1' || event.key === '2' || event.key === '3') {
        s.setView((['desk', 'timeline', 'board'] as const)[Number(event.key) - 1]);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}

export function MainApp() {
  const { t, language } = useI18n();
  const mailbox = useMailStore((s) => s.mailbox);
  const origin = useMailStore((s) => s.origin);
  const syncError = useMailStore((s) => s.syncError);
  const refreshing = useMailStore((s) => s.refreshing);
  const accountId = useMailStore((s) => s.accountId);
  const folder = useMailStore((s) => s.folder);
  const view = useMailStore((s) => s.view);
  const store = mailStore.getState();
  useFrameListeners();
  useOpenParamOnce();
  useShortcuts();

  const accounts = mailbox?.accounts ?? [];
  const messages = mailbox ? folderMessages(mailbox, folder as never, '', accountId) : [];

  return (
    <div className="flex h-screen bg-stone-100 text-stone-800" data-app-view={view}>
      <nav className="flex w-52 flex-col gap-1 border-r border-stone-200 p-3" aria-label={t('common.accounts')}>
        {folders.map((id) => (
          <button key={id} type="button" data-testid={`folder-${id}`}
            className={`rounded px-2 py-1 text-left text-sm ${folder === id ? 'bg-stone-200 font-semibold' : 'hover:bg-stone-200'}`}
            onClick={() => store.setFolder(id)}>
            {t(`folders.${id}`)}
          </button>
        ))}
        <div className="mt-auto">
          <label className="block text-xs text-stone-500" htmlFor="language">{t('settings.language')}</label>
          <select id="language" data-testid="language" value={language} className="mt-1 w-full rounded border px-1 py-1 text-sm"
            onChange={(e) => store.setLanguage(e.target.value === 'en' ? 'en' : 'es')}>
            <option value="es">Español</option>
            <option value="en">English</option>
          </select>
        </div>
      </nav>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center gap-3 border-b border-stone-200 px-4 py-2" data-top-bar>
          <span className="font-semibold">{t('app.name')}</span>
          <span className="text-sm text-stone-500">{t('app.tagline')}</span>
          {origin.simulated && (
            <span data-testid="origin-badge" title={t('transport.simulatedHint')}
              className="rounded-full bg-amber-100 px-2 py-0.5 text-xs text-amber-800">{t('transport.simulated')}</span>
          )}
          <span className="flex-1" />
          {syncError !== null && (
            <button type="button" data-testid="sync-error" title={`${syncError} — ${t('transport.saveFailedHint')}`}
              className="rounded bg-red-100 px-2 py-1 text-xs text-red-800" onClick={() => void store.retrySync()}>
              {t('transport.saveFailedRetry')}
            </button>
          )}
          <button type="button" data-testid="refresh" className="rounded px-2 py-1 text-sm hover:bg-stone-200"
            onClick={() => void store.refreshInbox()}>
            {t(refreshing ? 'transport.refreshing' : 'transport.refresh')}
          </button>
        </header>
        <main aria-label={t('app.name')} className="flex min-h-0 flex-1 flex-col">
          {accounts.length > 0 ? (
            <div role="tablist" className="flex gap-1 border-b border-stone-200 px-4 py-1" data-testid="account-tabs">
              <button type="button" role="tab" aria-selected={accountId === ''} data-testid="account-tab-all"
                className={`rounded px-2 py-1 text-sm ${accountId === '' ? 'bg-white shadow' : ''}`} onClick={() => store.setAccount('')}>
                {t('accounts.all')}
              </button>
              {accounts.map((a) => (
                <button key={a.id} type="button" role="tab" aria-selected={accountId === a.id} data-testid="account-tab"
                  style={{ borderBottom: `2px solid ${a.color}` }}
                  className={`rounded px-2 py-1 text-sm ${accountId === a.id ? 'bg-white shadow' : ''}`} onClick={() => store.setAccount(a.id)}>
                  {a.name}
                </button>
              ))}
            </div>
          ) : (
            <p className="p-6 text-stone-500">{t('settings.accountsNone')}</p>
          )}
          <ul className="min-h-0 flex-1 overflow-auto" data-desk-grid>
            {messages.length === 0 && <li className="p-6 text-stone-500">{t('empty.inbox.title')}</li>}
            {messages.map((m) => (
              <li key={m.id} data-testid="message-row" data-message-id={m.id}
                className={`flex items-center gap-3 border-b border-stone-200 px-4 py-2 ${m.unread ? 'font-semibold' : ''}`}>
                <button type="button" aria-label={t(m.starred ? 'mail.unstar' : 'mail.star')} data-testid="star"
                  onClick={() => store.toggleStar(m.id)} className="text-amber-500">{m.starred ? '★' : '☆'}</button>
                <button type="button" className="min-w-0 flex-1 truncate text-left" onClick={() => store.open(m.id)}>
                  <span className="mr-2">{m.from.name || m.from.email}</span>
                  <span data-testid="subject">{m.subject}</span>
                </button>
                <time className="text-xs text-stone-500">{formatStamp(m.date, language)}</time>
              </li>
            ))}
          </ul>
        </main>
      </div>
      <Toasts offset={24} />
    </div>
  );
}
