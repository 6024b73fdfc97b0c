import type { ReactElement } from 'react';
import type { Contact, ManualHoliday } from '../../model/types';
import { showToast, useMail, useMailApi, useTexts, type ViewStoreApi } from '../port';
import { dayMenuItems, monthMenuItems } from './calendarMenus';
import { MenuSurface } from './MenuSurface';
import type { MenuCommand } from './types';

type T = (key: string, vars?: Record<string, string | number>) => string;

const holidaysOf = (api: ViewStoreApi): ManualHoliday[] => api.getState().mailbox?.settings.calendarManualHolidays ?? [];

/** Removes a user holiday; the toast's undo puts it back unless it is back already. */
export function deleteHoliday(api: ViewStoreApi, holidayId: string, t: T): void {
  const holiday = holidaysOf(api).find((h) => h.id === holidayId);
  if (!holiday) return;
  api.getState().setSettings({ calendarManualHolidays: holidaysOf(api).filter((h) => h.id !== holidayId) });
  showToast({
    tone: 'success',
    title: t('holidayDialog.deleted'),
    description: holiday.name,
    action: {
      label: t('common.undo'),
      run: () => {
        const now = holidaysOf(api);
        if (!now.some((h) => h.id === holiday.id)) api.getState().setSettings({ calendarManualHolidays: [...now, holiday] });
      },
    },
  });
}

export interface DayMenuProps {
  date: Date;
  contacts?: readonly Contact[];
  onNew(date: Date, contact?: Contact): void;
  onZoom(date: Date): void;
  onAddHoliday(date: Date): void;
  children: ReactElement;
}

export type DayMenuHandlers = Pick<DayMenuProps, 'onNew' | 'onZoom' | 'onAddHoliday'>;

/** What a day menu's command does. */
export function useDayMenuCommand({ onNew, onZoom, onAddHoliday }: DayMenuHandlers) {
  const api = useMailApi();
  const { t } = useTexts();
  return (c: MenuCommand) => {
    if (c.kind === 'new-event') {
      const contact = c.contactId ? api.getState().mailbox?.contacts.find((x) => x.id === c.contactId) : undefined;
      if (c.contactId && !contact) return;
      onNew(new Date(c.at), contact);
    } else if (c.kind === 'add-holiday') onAddHoliday(new Date(c.date));
    else if (c.kind === 'delete-holiday') deleteHoliday(api, c.holidayId, t);
    else if (c.kind === 'zoom-day') onZoom(new Date(c.date));
  };
}

/** The user's own holidays, which the day menu offers to delete. */
export const useManualHolidays = (): readonly ManualHoliday[] => useMail((s) => s.mailbox?.settings.calendarManualHolidays) ?? NO_HOLIDAYS;
const NO_HOLIDAYS: readonly ManualHoliday[] = [];

export function DayMenu({ date, contacts, onNew, onZoom, onAddHoliday, children }: DayMenuProps) {
  const command = useDayMenuCommand({ onNew, onZoom, onAddHoliday });
  const manualHolidays = useManualHolidays();
  return (
    <MenuSurface surface="day" items={dayMenuItems({ date, contacts, manualHolidays })} onCommand={command}>
      {children}
    </MenuSurface>
  );
}

export function MonthMenu({ month, onAddHoliday, children }: { month: Date; onAddHoliday(date: Date): void; children: ReactElement }) {
  return (
    <MenuSurface
      surface="month"
      items={monthMenuItems({ month })}
      onCommand={(c) => {
        if (c.kind === 'add-holiday') onAddHoliday(new Date(c.date));
      }}
    >
      {children}
    </MenuSurface>
  );
}
