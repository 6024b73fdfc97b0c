// What the holiday settings change: countries, the user's own holidays and the icon of each holiday.
// Each function answers a settings patch, or the same list/map when nothing changes.
import { holidayCountries, sortedCountries, type Country } from '../../model/holidayCountries';
import { holidayIconKey, holidayOfManual, type Holiday } from '../../model/holidays';
import type { ManualHoliday, Settings } from '../../model/settings';

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const known = new Set(holidayCountries.map((c) => c.code));

/** The countries that can still be added as extra: known, not the home country, not chosen yet. */
export function extraCountryChoices(own: string, extra: readonly string[], language: string): Country[] {
  return sortedCountries(language).filter((c) => c.code !== own && !extra.includes(c.code));
}

export function addExtraCountry(extra: readonly string[], own: string, code: string): readonly string[] {
  const c = code.trim().toUpperCase();
  if (!known.has(c) || c === own || extra.includes(c)) return extra;
  return [...extra, c];
}

export function removeExtraCountry(extra: readonly string[], code: string): readonly string[] {
  return extra.includes(code) ? extra.filter((c) => c !== code) : extra;
}

/** Choosing a home country also takes it off the extra list, where it is never shown. */
export function homeCountryPatch(extra: readonly string[], code: string): Pick<Settings, 'calendarCountry' | 'calendarExtraCountries'> {
  return { calendarCountry: code, calendarExtraCountries: removeExtraCountry(extra, code) as string[] };
}

export const resetHolidayCountriesPatch: Pick<Settings, 'calendarCountry' | 'calendarExtraCountries' | 'calendarHolidayTint' | 'calendarHolidayMark'> = {
  calendarCountry: '',
  calendarExtraCountries: [],
  calendarHolidayTint: true,
  calendarHolidayMark: 'tinta',
};

/** The settings ask the service for the home country only while the calendar would show its holidays. */
export function askedCountries(s: Pick<Settings, 'calendarCountry' | 'calendarHolidayTint' | 'calendarHolidayNames'>): string[] {
  return s.calendarCountry && (s.calendarHolidayTint || s.calendarHolidayNames) ? [s.calendarCountry] : [];
}

/** Dates of the year that carry a holiday of the home country. */
export function markedDayCount(byDay: ReadonlyMap<string, readonly Holiday[]>, year: number, own: string): number {
  if (!own) return 0;
  let n = 0;
  for (const [date, list] of byDay) if (date.startsWith(`${year}-`) && list.some((h) => h.countryCode === own)) n++;
  return n;
}

const byDate = (a: ManualHoliday, b: ManualHoliday) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.name.localeCompare(b.name));

export function sortedManualHolidays(list: readonly ManualHoliday[]): ManualHoliday[] {
  return [...list].sort(byDate);
}

export interface ManualHolidayDraft {
  id?: string;
  date: string;
  name: string;
}

/**
 * A new or edited user holiday saved: new ones take the home country, edited ones keep theirs and their id.
 * Null when the date or the name is missing, or when the edited one is gone.
 */
export function saveManualHoliday(
  list: readonly ManualHoliday[],
  draft: ManualHolidayDraft,
  own: string,
  now: Date = new Date(),
): Pick<Settings, 'calendarManualHolidays' | 'calendarManualYear'> | null {
  const name = draft.name.trim();
  if (!DATE.test(draft.date) || !name) return null;
  let next: ManualHoliday[];
  if (draft.id) {
    if (!list.some((h) => h.id === draft.id)) return null;
    next = list.map((h) => (h.id === draft.id ? { ...h, date: draft.date, name } : h));
  } else {
    let id = `hol-${now.getTime().toString(36)}`;
    // Two saved within the same millisecond still get ids of their own.
    for (let t = now.getTime() + 1; list.some((h) => h.id === id); t++) id = `hol-${t.toString(36)}`;
    next = [...list, { id, date: draft.date, name, countryCode: own }];
  }
  return { calendarManualHolidays: next, calendarManualYear: now.getFullYear() };
}

export function removeManualHoliday(list: readonly ManualHoliday[], id: string): readonly ManualHoliday[] {
  return list.some((h) => h.id === id) ? list.filter((h) => h.id !== id) : list;
}

export interface HolidayIconRow {
  key: string;
  date: string;
  holiday: Holiday;
}

/** One row per icon key: this year's holidays of the home country and the user's own, by date. */
export function holidayIconRows(publicList: readonly Holiday[], manual: readonly ManualHoliday[], own: string, year: number): HolidayIconRow[] {
  const candidates = [
    ...publicList.filter((h) => h.countryCode === own && h.date.startsWith(`${year}-`)),
    ...manual.filter((m) => m.date && m.name.trim()).map(holidayOfManual),
  ].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  const rows: HolidayIconRow[] = [];
  const seen = new Set<string>();
  for (const holiday of candidates) {
    const key = holidayIconKey(holiday);
    if (seen.has(key)) continue;
    seen.add(key);
    rows.push({ key, date: holiday.date, holiday });
  }
  return rows;
}

/** Clearing stores an empty id, which also hides the default icon. */
export function setHolidayIcon(map: Readonly<Record<string, string>>, key: string, id: string | undefined): Readonly<Record<string, string>> {
  const value = id ?? '';
  return map[key] === value ? map : { ...map, [key]: value };
}
