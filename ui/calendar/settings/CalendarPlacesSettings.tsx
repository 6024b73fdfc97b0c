// The calendar's holiday country, weather and icon folder, as a settings section of its own.
import { Button, Switch } from '../../components/controls';
import { isDesktop } from '../../bridge/bridge';
import { useI18n } from '../../i18n';
import { countryName, sortedCountries } from '../../model/holidayCountries';
import type { Settings } from '../../model/settings';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { currentRegionName, weatherCountries, weatherRegions } from '../../weather';
import { iconFolderPick, useIcons } from '../icons/IconProvider';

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
      <SettingsGroup label={t('settings.calendarHolidaysGroup')}>
        <SettingsRow label={t('settings.calendarCountry')} hint={t('settings.calendarCountryHint')}>
          <select data-calendar-country value={s.calendarCountry} onChange={(e) => onChange({ calendarCountry: e.target.value })}>
            <option value="">{t('settings.calendarCountry.none')}</option>
            {sortedCountries(language).map((c) => (
              <option key={c.code} value={c.code}>
                {language === 'es' ? c.es : c.en}
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow label={t('settings.calendarHolidayTint')}>
          <Switch checked={s.calendarHolidayTint} onCheckedChange={(v) => onChange({ calendarHolidayTint: v })} />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarHolidayNames')} hint={t('settings.calendarHolidayNamesHint')}>
          <Switch checked={s.calendarHolidayNames} onCheckedChange={(v) => onChange({ calendarHolidayNames: v })} />
        </SettingsRow>
      </SettingsGroup>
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
          <select value={s.weatherCountry} onChange={(e) => onChange({ weatherCountry: e.target.value, weatherPlace: '' })}>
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
          <select value={currentRegionName(s.weatherCountry, s.weatherPlace)} onChange={(e) => onChange({ weatherPlace: e.target.value })}>
            <option value="">{t('settings.weatherPlaceAll')}</option>
            {regions.map((r) => (
              <option key={r.name} value={r.name}>
                {language === 'es' ? r.es : r.name}
              </option>
            ))}
          </select>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.calendarIconsGroup')} hint={desktop ? undefined : t('settings.calendarIconsBrowser')}>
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
        {s.calendarIconFolder && (
          <p role="status">
            {icons.loading
              ? t('settings.calendarIconFolderLoading')
              : icons.folderError
                ? t('settings.calendarIconFolderMissing')
                : t('settings.calendarIconFolderCount', { n: icons.folder.length })}
          </p>
        )}
      </SettingsGroup>
    </>
  );
}
