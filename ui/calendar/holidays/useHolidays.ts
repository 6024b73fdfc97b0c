import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { holidayOfManual, type Holiday } from '../../model/holidays';
import type { ManualHoliday } from '../../model/settings';
import { holidayLoader, type HolidayLoader } from './loader';

export interface DayHolidays {
  byDay: Map<string, Holiday[]>;
  pending: boolean;
}

export function holidaysByDay(publicList: readonly Holiday[], manual: readonly ManualHoliday[]): Map<string, Holiday[]> {
  const byDay = new Map<string, Holiday[]>();
  const add = (h: Holiday) => byDay.set(h.date, [...(byDay.get(h.date) ?? []), h]);
  publicList.forEach(add);
  manual.filter((m) => m.date && m.name.trim()).forEach((m) => add(holidayOfManual(m)));
  return byDay;
}

/** The holidays of the countries and years a view draws, plus the user's own. */
export function useHolidays(
  countries: readonly string[],
  years: readonly number[],
  manual: readonly ManualHoliday[],
  loader: HolidayLoader = holidayLoader,
): DayHolidays {
  const countryKey = countries.join(',');
  const yearKey = years.join(',');
  useEffect(() => {
    loader.request(countryKey ? countryKey.split(',') : [], yearKey ? yearKey.split(',').map(Number) : []);
  }, [countryKey, yearKey, loader]);
  const version = useSyncExternalStore(
    loader.subscribe,
    () => `${loader.pending()}:${loader.lists(countryKey.split(','), yearKey.split(',').map(Number)).length}`,
  );
  return useMemo(() => {
    const list = countryKey && yearKey ? loader.lists(countryKey.split(','), yearKey.split(',').map(Number)) : [];
    return { byDay: holidaysByDay(list, manual), pending: version.startsWith('true') };
  }, [countryKey, yearKey, manual, version, loader]);
}
