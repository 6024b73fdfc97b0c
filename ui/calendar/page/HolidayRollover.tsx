import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { Button } from '../../components/controls';
import { countedKey, useI18n } from '../../i18n';
import { dropEarlierHolidays, earlierHolidays, moveHolidaysToYear, needsRollover } from '../../model/holidays';
import { useCalendar, useCalendarApi } from './port';

/** At the turn of the year: move last year's own holidays to this one, drop them, or ask later. */
export function HolidayRollover({ year = new Date().getFullYear() }: { year?: number }) {
  const { t } = useI18n();
  const api = useCalendarApi();
  const list = useCalendar((s) => s.mailbox?.settings.calendarManualHolidays) ?? [];
  const manualYear = useCalendar((s) => s.mailbox?.settings.calendarManualYear);
  const [later, setLater] = useState(false);
  const open = !later && needsRollover(list, manualYear, year);
  const earlier = earlierHolidays(list, year);
  const apply = (next: typeof list) => api.getState().setSettings({ calendarManualHolidays: next, calendarManualYear: year });
  return (
    <Dialog.Root open={open} onOpenChange={(o) => !o && setLater(true)}>
      <Dialog.Portal>
        <Dialog.Overlay className="pal__backdrop" />
        <Dialog.Content className="cal-dialog" data-holiday-rollover>
          <Dialog.Title>{t('holidayRollover.title')}</Dialog.Title>
          <Dialog.Description>{t('holidayRollover.hint')}</Dialog.Description>
          <p>{t(countedKey('holidayRollover.body', earlier.length), { count: earlier.length, year })}</p>
          <ul>
            {earlier.map((h) => (
              <li key={h.id}>
                {h.date} · {h.name}
              </li>
            ))}
          </ul>
          <div className="cal-dialog__actions">
            <Button variant="ghost" onClick={() => setLater(true)}>
              {t('holidayRollover.later')}
            </Button>
            <Button variant="secondary" onClick={() => apply(dropEarlierHolidays(list, year))}>
              {t('holidayRollover.delete')}
            </Button>
            <Button onClick={() => apply(moveHolidaysToYear(list, year))}>{t('holidayRollover.move', { year })}</Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
