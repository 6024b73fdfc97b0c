// Welcome: the welcome card, the tutorial, updates, about, the legal documents and the credits.
import type { ComponentType } from 'react';
import type { StoreApi } from 'zustand';
import type { TourStoreState } from '../../tour/tourStore';
import { AppMark } from '../../components/brand';
import { PAGE_VERSION } from '../sectionTable';
import { SettingsGroup } from '../frame/layout';
import { useTexts } from '../port';
import { CreditsGroup } from './CreditsGroup';
import { TourGroup } from './TourGroup';
import { LegalGroup } from './LegalGroup';

/** The updates group and the installed version come from the updater's area; until they are given,
 *  the group is left out and the version is the one the page was built with. */
export function WelcomeSection({ Updates, Version, tour }: { Updates?: ComponentType; Version?: ComponentType; tour?: StoreApi<TourStoreState> }) {
  const { t } = useTexts();
  return (
    <>
      <div className="settings-welcome" data-welcome-card>
        <AppMark />
        <p>{t('settings.welcomeText')}</p>
      </div>
      <TourGroup tour={tour} />
      {Updates && <Updates />}
      <SettingsGroup label={t('settings.about')}>
        <div className="settings-about">
          <AppMark compact />
          {Version ? <Version /> : <span>v{PAGE_VERSION}</span>}
          <span>{t('settings.skills')}</span>
          <span>{t('app.tagline')}</span>
        </div>
      </SettingsGroup>
      <LegalGroup />
      <CreditsGroup />
    </>
  );
}
