// Welcome: the welcome card, the tour switch, the first-run welcome again, about, the legal
// documents and the credits.
import type { ComponentType } from 'react';
import { Button, Switch } from '../../components/controls';
import { AppMark } from '../../components/brand';
import { PAGE_VERSION } from '../sectionTable';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';
import { CreditsGroup } from './CreditsGroup';
import { LegalGroup } from './LegalGroup';

/** The updates group comes from its own area; nothing shows until it is given. */
export function WelcomeSection({ Updates }: { Updates?: ComponentType }) {
  const { t } = useTexts();
  const api = useSettingsApi();
  const tourEnabled = useSettings((s) => s.mailbox?.settings.tourEnabled ?? true);
  return (
    <>
      <div className="settings-welcome" data-welcome-card>
        <AppMark />
        <p>{t('settings.welcomeText')}</p>
      </div>
      <SettingsGroup label={t('settings.tour')} hint={t('settings.tourHint')}>
        <SettingsRow label={t('settings.tourEnabled')} hint={t('settings.tourEnabledHint')}>
          <Switch checked={tourEnabled} label={t('settings.tourEnabled')} onCheckedChange={(v) => api.getState().setSettings({ tourEnabled: v })} />
        </SettingsRow>
        <SettingsRow label={t('settings.welcomeReplay')} hint={t('settings.welcomeReplayHint')}>
          <Button size="sm" onClick={() => api.getState().setSettings({ welcomeSeen: false })}>
            {t('settings.welcomeReplayAction')}
          </Button>
        </SettingsRow>
      </SettingsGroup>
      {Updates && <Updates />}
      <SettingsGroup label={t('settings.about')}>
        <div className="settings-about">
          <AppMark compact />
          <span>v{PAGE_VERSION}</span>
          <span>{t('settings.skills')}</span>
          <span>{t('app.tagline')}</span>
        </div>
      </SettingsGroup>
      <LegalGroup />
      <CreditsGroup />
    </>
  );
}
