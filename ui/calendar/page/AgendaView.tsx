import { useI18n } from '../../i18n';
import { dateOfKey, groupByDay, type OccurrenceItem } from '../../model/calendarLayout';
import type { Settings } from '../../model/settings';
import { EventChip } from './EventChip';
import { occurrenceTimeLabel } from './labels';
import type { PageActions } from './pageActions';
import { dateName } from './dateNames';

export function AgendaView({ items, settings, actions }: { items: OccurrenceItem[]; settings: Settings; actions: PageActions }) {
  const { t, language } = useI18n();
  const days = [...groupByDay(items)];
  if (days.length === 0) return <p className="cal-agenda__empty">{t('calendar.empty')}</p>;
  return (
    <ol className="cal-agenda" data-calendar-grid="agenda">
      {days.map(([key, list]) => (
        <li key={key} data-day={key}>
          <h3>{dateName(dateOfKey(key), language, 'longDay')}</h3>
          {list.map((item) => (
            <div key={item.occurrence.id} className="cal-agenda__row">
              <span className="cal-agenda__time">{occurrenceTimeLabel(item, t)}</span>
              <EventChip item={item} settings={settings} actions={actions} />
            </div>
          ))}
        </li>
      ))}
    </ol>
  );
}
