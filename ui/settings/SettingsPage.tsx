import { useSettings, useSettingsApi, useTexts } from './port';
import './frame/frame.css';
import { AccountsSection } from './accounts/AccountsSection';
import { DataSection } from './data/DataSection';
import './accounts/accounts.css';
import { NotificationsSection } from '../notices/settings/NotificationsSection';
import { InboxSection } from '../notices/settings/InboxSection';

// Sections other than the accounts come with their own pages; an unknown one shows the accounts.
const sections = [
  { id: 'accounts', key: 'settings.accounts', Body: AccountsSection },
  { id: 'inbox', key: 'settings.inbox', Body: InboxSection },
  { id: 'notifications', key: 'settings.notifications', Body: NotificationsSection },
  { id: 'data', key: 'settings.data', Body: () => <DataSection /> },
] as const;

/** The settings page: its sections beside the one open. */
export function SettingsPage() {
  const api = useSettingsApi();
  const { t } = useTexts();
  const current = useSettings((s) => s.settingsSection);
  const section = sections.find((s) => s.id === current) ?? sections[0];
  return (
    <main className="settings-page" data-settings-page>
      <header className="settings-page__head">
        <h1>{t('settings.title')}</h1>
        <p className="acct-note">{t('settings.subtitle')}</p>
      </header>
      <div className="settings-page__body">
        <nav className="settings-page__nav" aria-label={t('settings.sections')}>
          {sections.map((s) => (
            <button
              key={s.id}
              type="button"
              aria-current={s.id === section.id ? 'page' : undefined}
              className="settings-page__link"
              onClick={() => api.getState().setSettingsSection(s.id)}
            >
              {t(s.key)}
            </button>
          ))}
        </nav>
        <section.Body />
      </div>
    </main>
  );
}
