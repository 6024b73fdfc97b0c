// The calendar's weather place and its icons: the folder, their size and where they are shown.
import { Button, Segmented, Switch } from '../../components/controls';
import { isDesktop, openExternalUrl } from '../../bridge/bridge';
import { countedKey, useI18n } from '../../i18n';
import { countryName } from '../../model/holidayCountries';
import type { Settings } from '../../model/settings';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { currentRegionName, weatherCountries, weatherRegions } from '../../weather';
import { iconFolderPick, useIcons } from '../icons/IconProvider';

// The forecast service's own site, named by the attribution.
const WEATHER_SITE = 'https://api.met.no/';

export interface CalendarPlacesSettingsProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

export function CalendarPlacesSettings({ settings: s, onChange }: CalendarPlacesSettingsProps) {
  const { t, language } = useI18n();
  const icons = useIcons();
  const desktop = isDesktop();
  const regions = [...weatherRegions(s.weatherCountry)].sort((a, b) =>
    (language === 'es' ? a.es : a.name).localeCompare(language === 'es' ? b.es : b.name, language),
  );
  return (
    <>
      <SettingsGroup label={t('settings.weatherGroup')}>
        <SettingsRow label={t('settings.weatherOn')} hint={t('settings.weatherOnHint')}>
          <span data-weather-toggle>
            <Switch
              checked={s.weatherEnabled}
              onCheckedChange={(v) =>
                onChange(v && !s.weatherCountry ? { weatherEnabled: v, weatherCountry: s.calendarCountry || 'AR' } : { weatherEnabled: v })
              }
            />
          </span>
        </SettingsRow>
        <SettingsRow label={t('settings.weatherCountry')}>
          <select
            aria-label={t('settings.weatherCountry')}
            value={s.weatherCountry}
            onChange={(e) => onChange({ weatherCountry: e.target.value, weatherPlace: '' })}
          >
            {!s.weatherCountry && (
              <option value="" disabled>
                {t('settings.weatherCountryPick')}
              </option>
            )}
            {weatherCountries()
              .sort((a, b) => countryName(a, language).localeCompare(countryName(b, language), language))
              .map((code) => (
                <option key={code} value={code}>
                  {countryName(code, language)}
                </option>
              ))}
          </select>
        </SettingsRow>
        <SettingsRow label={t('settings.weatherPlace')} hint={t('settings.weatherPlaceHint')}>
          <select
            aria-label={t('settings.weatherPlace')}
            value={currentRegionName(s.weatherCountry, s.weatherPlace)}
            onChange={(e) => onChange({ weatherPlace: e.target.value })}
          >
            <option value="">{t('settings.weatherPlaceAll')}</option>
            {regions.map((r) => (
              <option key={r.name} value={r.name}>
                {language === 'es' ? r.es : r.name}
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow label={t('settings.weatherUnit')}>
          <Segmented
            label={t('settings.weatherUnit')}
            size="sm"
            value={s.weatherUnit}
            choices={[
              { value: 'c', label: '°C' },
              { value: 'f', label: '°F' },
            ]}
            onChange={(v) => onChange({ weatherUnit: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.weatherShow')}>
          <select
            aria-label={t('settings.weatherShow')}
            value={s.weatherShow}
            onChange={(e) => onChange({ weatherShow: e.target.value as Settings['weatherShow'] })}
          >
            <option value="both">{t('settings.weatherShowBoth')}</option>
            <option value="temp">{t('settings.weatherShowTemp')}</option>
            <option value="icon">{t('settings.weatherShowIcon')}</option>
          </select>
        </SettingsRow>
        <SettingsRow label={t('settings.weatherDetails')} hint={t('settings.weatherDetailsHint')}>
          <Switch checked={s.weatherDetails} onCheckedChange={(v) => onChange({ weatherDetails: v })} label={t('settings.weatherDetails')} />
        </SettingsRow>
        <p className="settings-group__hint">
          {t('settings.weatherAttribution')}{' '}
          <a
            href={WEATHER_SITE}
            onClick={(e) => {
              e.preventDefault();
              void openExternalUrl(WEATHER_SITE);
            }}
          >
            MET Norway
          </a>{' '}
          · CC BY 4.0
        </p>
      </SettingsGroup>
      <SettingsGroup label={t('settings.calendarIconsGroup')} hint={t('settings.calendarIconsHint')}>
        {!desktop && <p className="settings-group__hint">{t('settings.calendarIconsBrowser')}</p>}
        <SettingsRow label={t('settings.calendarIconFolder')} hint={s.calendarIconFolder || t('settings.calendarIconFolderHint')}>
          <Button
            size="sm"
            data-icon-folder-pick
            disabled={!desktop}
            onClick={async () => {
              const path = await iconFolderPick();
              if (path) onChange({ calendarIconFolder: path });
            }}
          >
            {t('settings.calendarIconFolderPick')}
          </Button>
          {s.calendarIconFolder && (
            <>
              <Button size="sm" variant="ghost" disabled={icons.loading} onClick={icons.refresh}>
                {t('settings.calendarIconFolderReload')}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => onChange({ calendarIconFolder: '' })}>
                {t('settings.calendarIconFolderClear')}
              </Button>
            </>
          )}
        </SettingsRow>
        <SettingsRow label={t('settings.calendarIconSize')} hint={t('settings.calendarIconSizeHint')}>
          <Segmented
            label={t('settings.calendarIconSize')}
            size="sm"
            value={s.calendarIconSize}
            choices={(['sm', 'md', 'lg'] as const).map((v) => ({ value: v, label: t(`settings.calendarIconSize.${v}`) }))}
            onChange={(v) => onChange({ calendarIconSize: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarEventIcons')} hint={t('settings.calendarEventIconsHint')}>
          <Switch checked={s.calendarEventIcons} onCheckedChange={(v) => onChange({ calendarEventIcons: v })} label={t('settings.calendarEventIcons')} />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarHolidayIcons')} hint={t('settings.calendarHolidayIconsHint')}>
          <Switch
            checked={s.calendarHolidayIcons}
            disabled={!s.calendarCountry}
            onCheckedChange={(v) => onChange({ calendarHolidayIcons: v })}
            label={t('settings.calendarHolidayIcons')}
          />
        </SettingsRow>
        {s.calendarIconFolder && (
          <p role="status">
            {icons.loading
              ? t('settings.calendarIconFolderLoading')
              : icons.folderError
                ? t('settings.calendarIconFolderMissing')
                : t(countedKey('settings.calendarIconFolderCount', icons.folder.length), { n: icons.folder.length })}
          </p>
        )}
      </SettingsGroup>
    </>
  );
}
