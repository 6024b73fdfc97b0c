import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { Button, TextInput } from '../../components/controls';
import { DateField } from '../../components/DateField';
import { useI18n } from '../../i18n';
import { dayKey } from '../../model/calendarLayout';
import { newManualHoliday } from '../../model/holidays';
import { showToast } from '../../store/port';
import { useCalendar, useCalendarApi } from './port';

/** The user's own holiday on a day: a date and a name. */
export function HolidayDialog({ day, onClose }: { day: Date | null; onClose(): void }) {
  const weekStart = useCalendar((s) => s.mailbox?.settings.calendarWeekStart) ?? 1;
  const { t } = useI18n();
  const api = useCalendarApi();
  const [date, setDate] = useState(day ? dayKey(day) : '');
  const [name, setName] = useState('');
  const save = () => {
    const s = api.getState();
    const settings = s.mailbox?.settings;
    const holiday = newManualHoliday(date, name, settings?.calendarCountry ?? '');
    if (!holiday || !settings) return;
    s.setSettings({
      calendarManualHolidays: [...settings.calendarManualHolidays, holiday],
      calendarManualYear: new Date().getFullYear(),
      calendarHolidayTint: true,
    });
    showToast({ tone: 'success', title: t('holidayDialog.saved'), description: holiday.name });
    onClose();
  };
  return (
    <Dialog.Root open={!!day} onOpenChange={(o) => !o && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="pal__backdrop" />
        <Dialog.Content className="cal-dialog" data-holiday-dialog>
          <Dialog.Title>{t('holidayDialog.title')}</Dialog.Title>
          <Dialog.Description>{t('holidayDialog.hint')}</Dialog.Description>
          <form
            onSubmit={(e) => {
              e.preventDefault();
              save();
            }}
          >
            <DateField label={t('settings.calendarManualDate')} weekStart={weekStart} value={date} onChange={setDate} />
            <TextInput
              autoFocus
              aria-label={t('holidayDialog.name')}
              placeholder={t('holidayDialog.placeholder')}
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
            <div className="cal-dialog__actions">
              <Button type="button" variant="ghost" onClick={onClose}>
                {t('common.cancel')}
              </Button>
              <Button type="submit" disabled={!date || !name.trim()}>
                {t('holidayDialog.save')}
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
