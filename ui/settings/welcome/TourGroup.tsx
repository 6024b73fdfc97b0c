// The tutorial group of the welcome section: the switch, each chapter with a way into it,
// starting over, and the first-run welcome again.
import { useStore, type StoreApi } from 'zustand';
import { Button, Switch } from '../../components/controls';
import { normalizeTourDone, tourChapters } from '../../tour/chapters';
import { tourStore, type TourStoreState } from '../../tour/tourStore';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';
import './welcome.css';

export function TourGroup({ tour = tourStore }: { tour?: StoreApi<TourStoreState> }) {
  const { t } = useTexts();
  const api = useSettingsApi();
  const tourEnabled = useSettings((s) => s.mailbox?.settings.tourEnabled ?? true);
  const done = normalizeTourDone(useSettings((s) => s.mailbox?.settings.tourDone));
  // Subscribed so that a chapter opened from here shows at once.
  useStore(tour, (s) => s.state);
  return (
    <SettingsGroup label={t('settings.tour')} hint={t('settings.tourHint')}>
      <SettingsRow label={t('settings.tourEnabled')} hint={t('settings.tourEnabledHint')}>
        <Switch checked={tourEnabled} label={t('settings.tourEnabled')} onCheckedChange={(v) => api.getState().setSettings({ tourEnabled: v })} />
      </SettingsRow>
      {tourChapters.map((chapter) => (
        <div className="settings-row" key={chapter.id} data-tour-chapter={chapter.id}>
          <div className="settings-row__text">
            <span className="settings-row__label">
              {t(chapter.title)}
              {done.includes(chapter.id) && <span className="tour-chapter__seen">{t('settings.tourSeen')}</span>}
            </span>
            <span className="settings-row__hint">{t(chapter.hint)}</span>
          </div>
          <div className="settings-row__control">
            <Button size="sm" aria-label={`${t('settings.tourSee')}: ${t(chapter.title)}`} onClick={() => tour.getState().open(chapter.id)}>
              {t('settings.tourSee')}
            </Button>
          </div>
        </div>
      ))}
      <SettingsRow label={t('settings.tourRestart')} hint={t('settings.tourRestartHint')}>
        <Button size="sm" onClick={() => tour.getState().restart()}>
          {t('settings.tourRestartAction')}
        </Button>
      </SettingsRow>
      <SettingsRow label={t('settings.welcomeReplay')} hint={t('settings.welcomeReplayHint')}>
        <Button size="sm" onClick={() => api.getState().setSettings({ welcomeSeen: false })}>
          {t('settings.welcomeReplayAction')}
        </Button>
      </SettingsRow>
    </SettingsGroup>
  );
}
