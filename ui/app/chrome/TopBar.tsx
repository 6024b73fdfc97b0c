import { Focus, Minus, Moon, PenSquare, RefreshCw, Square, Sun, X } from 'lucide-react';
import { lazy, Suspense, useMemo, useState } from 'react';
import { Button, Tooltip } from '../../components/controls';
import { folderTally, type FolderView } from '../../model/operations';
import { useTheme } from '../../theme/ThemeProvider';
import { cx } from '../../theme/colors';
import { isDesktopShell } from '../../views/desktop';
import { useMail, useMailApi, useTexts } from '../../views/port';
import { useChromeStyle } from './Spine';
import { pageTitleKey } from './texts';
import { TopSearch } from './TopSearch';
import { closeWindow, isMaximized, minimizeWindow, startDragging, toggleMaximize } from './windowCalls';

// The places table behind the weather is large: fetched only once weather is on.
const WeatherChip = lazy(() => import('../../weather/WeatherChip').then((m) => ({ default: m.WeatherChip })));

const OWN_HEADING = new Set(['attachments', 'boxes', 'contacts', 'rules', 'threats', 'settings']);

export function WindowControls() {
  const { t } = useTexts();
  const [maximized, setMaximized] = useState(false);
  if (!isDesktopShell()) return null;
  return (
    <div className="winctl">
      <button type="button" className="winctl__btn" aria-label={t('window.minimize')} onClick={() => void minimizeWindow()}>
        <Minus size={14} />
      </button>
      <button
        type="button"
        className="winctl__btn"
        aria-label={t('window.maximize')}
        style={{ opacity: maximized ? 0.7 : 1 }}
        onClick={async () => {
          await toggleMaximize();
          setMaximized(await isMaximized());
        }}
      >
        <Square size={12} />
      </button>
      <button type="button" className="winctl__btn winctl__btn--close" aria-label={t('common.close')} onClick={() => void closeWindow()}>
        <X size={14} />
      </button>
    </div>
  );
}

export function TopBar() {
  const api = useMailApi();
  const { t } = useTexts();
  const { theme, setTheme } = useTheme();
  const page = useMail((s) => s.page);
  const weatherOn = useMail((s) => s.mailbox?.settings.weatherEnabled ?? false);
  const view = useMail((s) => s.view);
  const folder = useMail((s) => s.folder);
  const query = useMail((s) => s.query);
  const accountId = useMail((s) => s.accountId);
  const labelFilter = useMail((s) => s.labelFilter);
  const mailbox = useMail((s) => s.mailbox);
  const origin = useMail((s) => s.origin);
  const syncError = useMail((s) => s.syncError);
  const pendingOps = useMail((s) => s.pendingOps);
  const refreshing = useMail((s) => s.refreshing);
  const focusMode = useMail((s) => s.focusMode);
  const style = useChromeStyle();
  const account = mailbox?.accounts.find((a) => a.id === accountId);
  const visible = useMemo(
    () => (mailbox ? folderTally(mailbox, folder as FolderView, query, accountId, labelFilter ?? undefined).total : 0),
    [mailbox, folder, query, accountId, labelFilter],
  );
  const title = t(pageTitleKey(page, view, folder));
  const s = () => api.getState();
  return (
    <header
      className="topbar"
      data-top-bar
      style={style}
      onMouseDown={(e) => {
        if (e.button === 0 && !(e.target as Element).closest('button, input, a, [role="button"]')) void startDragging();
      }}
    >
      {OWN_HEADING.has(page) ? <span className="topbar__title">{title}</span> : <h1 className="topbar__title">{title}</h1>}
      {account && (
        <span className="topbar__account" title={`${account.name} · ${account.email}`}>
          {account.name}
        </span>
      )}
      {page === 'mail' && <span className="topbar__count">{visible}</span>}
      {origin?.simulated && (
        <span className="topbar__chip" role="status" title={t('transport.simulatedHint')}>
          <span className="topbar__chip-kind">{origin.kind}</span>
          <span data-testid="origin-badge" title={t('transport.simulatedHint')}>
            {t('transport.simulated')}
          </span>
        </span>
      )}
      {syncError && (
        <button
          type="button"
          className="topbar__error"
          data-testid="sync-error"
          aria-label={`${t('transport.saveFailedRetry')}${pendingOps > 0 ? ` · ${pendingOps}` : ''}`}
          title={`${syncError}. ${t('transport.saveFailedHint')}`}
          onClick={() => s().retrySync()}
        >
          <span className="topbar__wide">{t('transport.saveFailedRetry')}</span>
          <span className="topbar__narrow">{t('transport.saveFailed')}</span>
          {pendingOps > 0 && <span> {pendingOps}</span>}
        </button>
      )}
      <TopSearch />
      <div className="topbar__right">
        {weatherOn && (
          <Suspense fallback={null}>
            <WeatherChip />
          </Suspense>
        )}
        {page === 'mail' && (
          <>
            <Tooltip label={t(refreshing ? 'transport.refreshing' : 'transport.refresh')}>
              <Button
                size="icon-sm"
                data-testid="refresh"
                aria-label={t(refreshing ? 'transport.refreshing' : 'transport.refresh')}
                disabled={refreshing}
                onClick={() => s().refreshInbox()}
              >
                <RefreshCw size={15} className={cx(refreshing && 'spin')} />
              </Button>
            </Tooltip>
            <Tooltip label={t('common.focus')}>
              <Button
                size="icon-sm"
                aria-label={t('common.focus')}
                aria-pressed={focusMode}
                className={cx(focusMode && 'topbar__on')}
                onClick={() => s().toggleFocus()}
              >
                <Focus size={15} />
              </Button>
            </Tooltip>
          </>
        )}
        <Tooltip label={t('settings.theme')}>
          <Button size="icon-sm" aria-label={t('settings.theme')} onClick={() => setTheme(theme === 'dark' ? 'light' : 'dark')}>
            {theme === 'dark' ? <Sun size={15} /> : <Moon size={15} />}
          </Button>
        </Tooltip>
        <Button variant="primary" size="sm" data-new-mail onClick={() => s().openCompose()}>
          <PenSquare size={14} />
          {t('compose.title')}
        </Button>
        <WindowControls />
      </div>
    </header>
  );
}
