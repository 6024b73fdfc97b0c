import { useMemo } from 'react';
import { useI18n } from '../../i18n';
import { holidayCountries, findCountry } from '../../model/holidayCountries';
import { holidayCountryLabel, holidayName, requestedCountries } from '../../model/holidays';
import type { EventDraft } from '../../model/eventDraft';
import type { Settings } from '../../model/settings';
import type { Contact } from '../../model/types';
import { useHolidays } from '../holidays/useHolidays';

/** Home, extra and every guest's postal-address country that can be recognised. */
export function warningCountries(
  draft: EventDraft,
  contacts: readonly Contact[],
  settings: Pick<Settings, 'calendarCountry' | 'calendarExtraCountries'>,
): string[] {
  const guests = new Set([...draft.attendees, ...draft.optionalAttendees].map((p) => p.email.toLowerCase()));
  const guestCountries = contacts
    .filter((c) => guests.has(c.email.toLowerCase()) || c.emails?.some((e) => guests.has(e.email.toLowerCase())))
    .flatMap((c) => (c.addresses ?? []).map((a) => findCountry(a.country ?? '')?.code ?? ''));
  return requestedCountries(
    holidayCountries.map((c) => c.code),
    settings.calendarCountry,
    [...settings.calendarExtraCountries, ...guestCountries],
    '',
  );
}

export function HolidayWarning({ draft, contacts, settings }: { draft: EventDraft; contacts: readonly Contact[]; settings: Settings }) {
  const { t, language } = useI18n();
  const countries = useMemo(() => warningCountries(draft, contacts, settings), [draft, contacts, settings]);
  const years = useMemo(() => [...new Set([Number(draft.startDate.slice(0, 4)), Number(draft.endDate.slice(0, 4))])], [draft.startDate, draft.endDate]);
  const { byDay } = useHolidays(countries, years, settings.calendarManualHolidays);
  const list = byDay.get(draft.startDate) ?? [];
  if (list.length === 0) return null;
  return (
    <div className="ev-editor__holiday" role="note" data-holiday-warning>
      <strong>{t('calendar.holidayWarning')}</strong>
      <p>{t('calendar.holidayWarningHint')}</p>
      <ul>
        {list.map((h, i) => {
          const country = holidayCountryLabel(h, language);
          return <li key={i}>{country ? `${country}: ${holidayName(h, language)}` : holidayName(h, language)}</li>;
        })}
      </ul>
    </div>
  );
}
