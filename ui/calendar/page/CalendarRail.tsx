import { useEffect, useMemo, useState } from 'react';
import { Avatar, TextInput } from '../../components/controls';
import { useI18n } from '../../i18n';
import type { Contact, Message } from '../../model/types';
import { addressCounts } from '../../shared/frequentSenders';
import { railContacts, type RailSort } from '../model/railContacts';
import type { DragBind, DragItem } from './drag';
import { useCalendar, useCalendarApi } from './port';

/** The side rail: contacts to invite by dragging, and unread inbox mail to snooze onto a day. */
export function CalendarRail({
  contacts,
  messages,
  drag,
  onAdd,
}: {
  contacts: Contact[];
  messages: Message[];
  drag(item: DragItem): DragBind;
  onAdd(contact: Contact): void;
}) {
  const { t, language } = useI18n();
  const api = useCalendarApi();
  const chosen = useCalendar((s) => s.calendarRail);
  const [query, setQuery] = useState('');
  // With no contacts the rail opens on the snoozed mail. It is drawn so from the first render: set
  // only in an effect, the contacts tab was built and swapped within the commit that shows the page.
  const [opensSnoozed, setOpensSnoozed] = useState(() => contacts.length === 0 && chosen === 'contacts');
  const tab = opensSnoozed ? 'snoozed' : chosen;
  useEffect(() => {
    if (!opensSnoozed) return;
    api.getState().setCalendarRail('snoozed');
    setOpensSnoozed(false);
  }, [opensSnoozed, api]);
  const [sort, setSort] = useState<RailSort>('frequency');
  const counts = useMemo(() => addressCounts(messages), [messages]);
  const shown = useMemo(() => railContacts(contacts, query, sort, counts, language), [contacts, query, sort, counts, language]);
  const unread = useMemo(() => messages.filter((m) => m.folder === 'inbox' && m.unread).slice(0, 12), [messages]);
  return (
    <aside className="cal-rail" aria-label={t('calendar.railTabs')}>
      <div className="cal-rail__tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === 'contacts'} onClick={() => api.getState().setCalendarRail('contacts')}>
          {t('contacts.title')}
        </button>
        <button type="button" role="tab" aria-selected={tab === 'snoozed'} onClick={() => api.getState().setCalendarRail('snoozed')}>
          {t('folders.snoozed')}
        </button>
      </div>
      {tab === 'contacts' ? (
        <>
          <TextInput placeholder={t('calendar.railSearch')} aria-label={t('calendar.railSearch')} value={query} onChange={(e) => setQuery(e.target.value)} />
          <select className="cal-rail__sort" aria-label={t('calendar.railSort')} value={sort} onChange={(e) => setSort(e.target.value as RailSort)}>
            {(['frequency', 'name', 'company'] as const).map((s) => (
              <option key={s} value={s}>
                {t(`calendar.railSort.${s}`)}
              </option>
            ))}
          </select>
          {shown.length === 0 && <p>{query ? t('calendar.railEmpty') : t('contacts.empty')}</p>}
          <ul>
            {shown.map((c) => (
              <li key={c.id} className="cal-rail__contact" data-rail-contact={c.email} {...drag({ kind: 'contact', contact: c })}>
                <Avatar name={c.name} hue={c.hue} size="sm" />
                <span>{c.name}</span>
                <button type="button" aria-label={t('calendar.addGuest')} onPointerDown={(e) => e.stopPropagation()} onClick={() => onAdd(c)}>
                  +
                </button>
              </li>
            ))}
          </ul>
        </>
      ) : (
        <>
          <p>{t('calendar.snoozeTo')}</p>
          {unread.length === 0 && <p>{t('calendar.railSnoozedEmpty')}</p>}
          <ul>
            {unread.map((m) => (
              <li key={m.id} className="cal-rail__mail" data-rail-mail={m.id} title={t('calendar.snoozeDrag')} {...drag({ kind: 'mail', messageId: m.id })}>
                <strong>{m.from?.name || m.from?.email}</strong>
                <span>{m.subject}</span>
              </li>
            ))}
          </ul>
        </>
      )}
    </aside>
  );
}
