// What each drawn day carries besides its events: holidays with their tint and icons, and the weather.
import { useMemo } from 'react';
import { dayKey } from '../../model/calendarLayout';
import { holidayCountries } from '../../model/holidayCountries';
import { dayHolidayIcons, filterDayHolidays, requestedCountries, type Holiday } from '../../model/holidays';
import { defaultSettings, type Settings } from '../../model/settings';
import { useForecast, weatherPlaceOf, type ForecastDay, type WeatherPlace } from '../../weather';
import { useHolidays } from '../holidays/useHolidays';
import { useIcons } from '../icons/IconProvider';

export interface DayDecor {
  holidays: Holiday[];
  tint: string | null;
  dot: string | null;
  icons: string[];
  weather: ForecastDay | null;
}

/** Public holidays are asked only while they would show: with the tint or the names on. */
export function holidayCountriesToAsk(
  s: Pick<Settings, 'calendarCountry' | 'calendarExtraCountries' | 'calendarHolidayCountryFilter' | 'calendarHolidayTint' | 'calendarHolidayNames'>,
): string[] {
  if (!s.calendarHolidayTint && !s.calendarHolidayNames) return [];
  return requestedCountries(
    holidayCountries.map((c) => c.code),
    s.calendarCountry,
    s.calendarExtraCountries,
    s.calendarHolidayCountryFilter,
  );
}

export function weekendTint(s: Settings, weekday: number): string | null {
  if (weekday === 6 && (s.calendarSaturdayTint ?? s.calendarWeekendTint)) return s.calendarSaturdayColor || s.calendarWeekendColor;
  if (weekday === 0 && (s.calendarSundayTint ?? s.calendarWeekendTint)) return s.calendarSundayColor || s.calendarWeekendColor;
  return null;
}

export interface Decor {
  of(day: Date): DayDecor;
  place: WeatherPlace | null;
  shownCountries: string[];
}

export function useDayDecor(settings: Settings | undefined, language: string, years: number[]): Decor {
  const s = settings ?? defaultSettings;
  const countries = useMemo(() => holidayCountriesToAsk(s), [s]);
  const chosen = useMemo(
    () =>
      requestedCountries(
        holidayCountries.map((c) => c.code),
        s.calendarCountry,
        s.calendarExtraCountries,
        '',
      ),
    [s],
  );
  const { byDay } = useHolidays(countries, years, s.calendarManualHolidays);
  const icons = useIcons();
  const place = useMemo(
    () => weatherPlaceOf({ weatherEnabled: s.weatherEnabled, weatherCountry: s.weatherCountry, weatherPlace: s.weatherPlace }, language),
    [s.weatherEnabled, s.weatherCountry, s.weatherPlace, language],
  );
  const { forecast } = useForecast(place, s.weatherEnabled);
  return useMemo(() => {
    const weatherByDay = new Map((forecast?.days ?? []).map((d) => [d.date, d]));
    const of = (day: Date): DayDecor => {
      const key = dayKey(day);
      const holidays = filterDayHolidays(byDay.get(key) ?? [], s.calendarHolidayCountryFilter, chosen);
      const has = holidays.length > 0;
      const tint = has && s.calendarHolidayTint ? s.calendarHolidayColor : weekendTint(s, day.getDay());
      return {
        holidays,
        tint,
        dot: has && s.calendarHolidayMark === 'punto' ? s.calendarHolidayColor : null,
        icons: s.calendarHolidayIcons ? dayHolidayIcons(holidays, s.calendarHolidayIconMap, (id) => icons.byId.has(id)) : [],
        weather: weatherByDay.get(key) ?? null,
      };
    };
    return { of, place, shownCountries: chosen };
  }, [byDay, s, chosen, icons.byId, forecast, place]);
}
