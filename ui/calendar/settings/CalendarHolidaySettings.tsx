// The holiday countries, how a holiday is marked, and how many days of this year are marked.
import { useMemo } from 'react';
import { Button, Switch } from '../../components/controls';
import { countedKey, useI18n } from '../../i18n';
import { countryName, sortedCountries } from '../../model/holidayCountries';
import type { Settings } from '../../model/settings';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { useHolidays } from '../holidays/useHolidays';
import { colourFieldValue } from './paperSettings';
import {
  addExtraCountry,
  askedCountries,
  extraCountryChoices,
  homeCountryPatch,
  markedDayCount,
  removeExtraCountry,
  resetHolidayCountriesPatch,
} from './holidaySettings';

export interface CalendarHolidaySettingsProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

const noManual: Settings['calendarManualHolidays'] = [];
// The holiday data's own licence, named wherever it is credited.
const HOLIDAY_LICENCE = 'MIT';

export function CalendarHolidaySettings({ settings: s, onChange }: CalendarHolidaySettingsProps) {
  const { t, language } = useI18n();
  const own = s.calendarCountry;
  const extra = useMemo(() => s.calendarExtraCountries.filter((c) => c !== own), [s.calendarExtraCountries, own]);
  const year = new Date().getFullYear();
  const { byDay } = useHolidays(askedCountries(s), own ? [year] : [], noManual);
  const choices = extraCountryChoices(own, extra, language);
  const marked = own ? markedDayCount(byDay, year, own) : 0;
  return (
    <SettingsGroup label={t('settings.calendarHolidaysGroup')} hint={t('settings.calendarHolidaysHint')}>
      <SettingsRow label={t('settings.calendarCountry')} hint={t('settings.calendarCountryHint')}>
        <select data-calendar-country value={own} onChange={(e) => onChange(homeCountryPatch(s.calendarExtraCountries, e.target.value))}>
          <option value="">{t('settings.calendarCountry.none')}</option>
          {sortedCountries(language).map((c) => (
            <option key={c.code} value={c.code}>
              {language === 'es' ? c.es : c.en}
            </option>
          ))}
        </select>
      </SettingsRow>
      <SettingsRow label={t('settings.calendarExtra')} hint={t('settings.calendarExtraHint')}>
        <select
          aria-label={t('settings.calendarExtraAdd')}
          value=""
          onChange={(e) => onChange({ calendarExtraCountries: addExtraCountry(extra, own, e.target.value) as string[] })}
        >
          <option value="">{t('settings.calendarExtraAdd')}</option>
          {choices.map((c) => (
            <option key={c.code} value={c.code}>
              {language === 'es' ? c.es : c.en}
            </option>
          ))}
        </select>
      </SettingsRow>
      {extra.length > 0 && (
        <ul className="cal-settings__chips" data-calendar-extra>
          {extra.map((code) => (
            <li key={code} className="cal-settings__chip">
              {countryName(code, language)}
              <button
                type="button"
                aria-label={`${t('settings.calendarExtraRemove')}: ${countryName(code, language)}`}
                onClick={() => onChange({ calendarExtraCountries: removeExtraCountry(extra, code) as string[] })}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <SettingsRow label={t('settings.calendarHolidayTint')}>
        <span data-calendar-holidays>
          <Switch checked={s.calendarHolidayTint} onCheckedChange={(v) => onChange({ calendarHolidayTint: v })} label={t('settings.calendarHolidayTint')} />
        </span>
        <input
          type="color"
          aria-label={t('settings.calendarHolidayColor')}
          value={colourFieldValue(s.calendarHolidayColor, '#b23a48')}
          onChange={(e) => onChange({ calendarHolidayColor: e.target.value })}
        />
      </SettingsRow>
      <SettingsRow label={t('settings.calendarHolidayMark')} hint={t('settings.calendarHolidayMarkHint')}>
        <select
          aria-label={t('settings.calendarHolidayMark')}
          value={s.calendarHolidayMark}
          onChange={(e) => onChange({ calendarHolidayMark: e.target.value === 'punto' ? 'punto' : 'tinta' })}
        >
          <option value="tinta">{t('settings.calendarHolidayMark.tinta')}</option>
          <option value="punto">{t('settings.calendarHolidayMark.punto')}</option>
        </select>
      </SettingsRow>
      <SettingsRow label={t('settings.calendarHolidayNames')} hint={t('settings.calendarHolidayNamesHint')}>
        <Switch checked={s.calendarHolidayNames} onCheckedChange={(v) => onChange({ calendarHolidayNames: v })} label={t('settings.calendarHolidayNames')} />
      </SettingsRow>
      <SettingsRow label={own ? t(countedKey('settings.calendarHolidaysCount', marked), { n: marked }) : t('settings.calendarCountry.none')}>
        <Button size="sm" variant="ghost" onClick={() => onChange(resetHolidayCountriesPatch)}>
          {t('settings.calendarHolidaysReset')}
        </Button>
      </SettingsRow>
      <p className="settings-group__hint">
        {t('settings.calendarHolidaysNote')} · {t('settings.calendarSource')}: Nager.Date ({HOLIDAY_LICENCE})
      </p>
    </SettingsGroup>
  );
}
