// An icon for each holiday of this year (home country and the user's own), chosen in the icon picker.
import { useState } from 'react';
import { Button } from '../../components/controls';
import { formatLongDate, useI18n } from '../../i18n';
import { defaultHolidayIcon, holidayName, isUserHoliday } from '../../model/holidays';
import type { Settings } from '../../model/settings';
import { EmptyNote, SettingsGroup } from '../../settings/frame/layout';
import { useHolidays } from '../holidays/useHolidays';
import { IconPicker } from '../icons/IconPicker';
import { IconImage } from '../icons/IconProvider';
import { askedCountries, holidayIconRows, setHolidayIcon, type HolidayIconRow } from './holidaySettings';

export interface CalendarHolidayIconsProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

export function CalendarHolidayIcons({ settings: s, onChange }: CalendarHolidayIconsProps) {
  const { t, language } = useI18n();
  const [picking, setPicking] = useState<HolidayIconRow | null>(null);
  const own = s.calendarCountry;
  const year = new Date().getFullYear();
  const { byDay, pending } = useHolidays(askedCountries(s), own ? [year] : [], s.calendarManualHolidays);
  const publicList = [...byDay.values()].flat().filter((h) => !isUserHoliday(h));
  const rows = holidayIconRows(publicList, s.calendarManualHolidays, own, year);
  const map = s.calendarHolidayIconMap;
  const iconOf = (row: HolidayIconRow) => (row.key in map ? map[row.key] || undefined : defaultHolidayIcon(row.holiday));
  return (
    <SettingsGroup label={t('settings.calendarHolidayIconsAssign')} hint={t('settings.calendarHolidayIconsAssignHint')}>
      {rows.length === 0 ? (
        <EmptyNote>{pending ? t('settings.holidayIconsLoading') : t('settings.holidayIconsEmpty')}</EmptyNote>
      ) : (
        <ul className="cal-settings__holidays" data-holiday-icons>
          {rows.map((row) => {
            const icon = iconOf(row);
            const name = holidayName(row.holiday, language);
            return (
              <li key={row.key} className="cal-settings__holiday" data-holiday-icon-row={row.key}>
                <span className="cal-settings__holiday-date">{formatLongDate(row.date, language)}</span>
                <span className="cal-settings__holiday-name">{name}</span>
                <IconImage id={icon} size={24} />
                <Button size="sm" variant="ghost" aria-label={t('settings.holidayIconsPickFor', { name })} onClick={() => setPicking(row)}>
                  {icon ? t('settings.holidayIconsChange') : t('settings.holidayIconsPick')}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {picking && (
        <IconPicker
          open
          value={iconOf(picking)}
          title={t('settings.holidayIconsPickFor', { name: holidayName(picking.holiday, language) })}
          onPick={(id) => onChange({ calendarHolidayIconMap: setHolidayIcon(map, picking.key, id) as Settings['calendarHolidayIconMap'] })}
          onClose={() => setPicking(null)}
        />
      )}
    </SettingsGroup>
  );
}
