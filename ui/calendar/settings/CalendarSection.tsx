// The calendar's settings section: paper, weekend, importance, holidays, the user's holidays, icons and weather.
import type { Settings } from '../../model/settings';
import { CalendarHolidayIcons } from './CalendarHolidayIcons';
import { CalendarHolidaySettings } from './CalendarHolidaySettings';
import { CalendarImportanceSettings } from './CalendarImportanceSettings';
import { CalendarManualHolidays } from './CalendarManualHolidays';
import { CalendarPaperSettings } from './CalendarPaperSettings';
import { CalendarPlacesSettings } from './CalendarPlacesSettings';
import './calendarSettings.css';

export interface CalendarSectionProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

export function CalendarSection({ settings, onChange }: CalendarSectionProps) {
  return (
    <>
      <CalendarPaperSettings settings={settings} onChange={onChange} />
      <CalendarImportanceSettings settings={settings} onChange={onChange} />
      <CalendarHolidaySettings settings={settings} onChange={onChange} />
      <CalendarManualHolidays settings={settings} onChange={onChange} />
      {settings.calendarHolidayIcons && <CalendarHolidayIcons settings={settings} onChange={onChange} />}
      <CalendarPlacesSettings settings={settings} onChange={onChange} />
    </>
  );
}
