// The inbox section of the settings: where the notices went, trackers, the rail and the trash.
import { Button, Switch } from '../../components/controls';
import type { Settings } from '../../model/types';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../../settings/port';

const purgeDays = [
  [0, 'settings.trashAutoPurge.never'],
  [7, 'settings.trashAutoPurge.d7'],
  [30, 'settings.trashAutoPurge.d30'],
  [90, 'settings.trashAutoPurge.d90'],
] as const;

export function InboxSection() {
  const settings = useSettings((s) => s.mailbox?.settings);
  const api = useSettingsApi();
  const { t } = useTexts();
  if (!settings) return null;
  const set = (patch: Partial<Settings>) => api.getState().setSettings(patch);
  return (
    <div className="settings-section" data-settings-section="inbox">
      <SettingsGroup label={t('settings.notifyGroup')} hint={t('settings.inboxNotifyMovedHint')}>
        <SettingsRow label={t('settings.inboxNotifyMoved')} hint={t('settings.notifyGroupHint')}>
          <Button variant="outline" data-testid="inbox-open-notifications" onClick={() => api.getState().setSettingsSection('notifications')}>
            {t('settings.inboxNotifyMovedAction')}
          </Button>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.inboxReading')}>
        <SettingsRow label={t('settings.showTracking')}>
          <Switch checked={settings.showTracking} label={t('settings.showTracking')} onCheckedChange={(on) => set({ showTracking: on })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.inboxRail')}>
        <SettingsRow label={t('settings.workWeek')}>
          <Switch checked={settings.workWeekOnly} label={t('settings.workWeek')} onCheckedChange={(on) => set({ workWeekOnly: on })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.trash')} hint={t('settings.trashHint')}>
        <SettingsRow label={t('settings.trashAutoPurge')} hint={t('settings.trashAutoPurgeHint')}>
          <select
            className="pel-field"
            aria-label={t('settings.trashAutoPurge')}
            data-testid="trash-auto-purge"
            value={String(settings.trashAutoPurgeDays)}
            onChange={(e) => set({ trashAutoPurgeDays: Number(e.target.value) })}
          >
            {purgeDays.map(([days, key]) => (
              <option key={days} value={days}>
                {t(key)}
              </option>
            ))}
          </select>
        </SettingsRow>
      </SettingsGroup>
    </div>
  );
}
