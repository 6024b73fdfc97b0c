import { useI18n } from '../../i18n';
import { dayKey, monthGridDays } from '../../model/calendarLayout';
import { holidayName } from '../../model/holidays';
import { MonthMenu } from '../../views/menus/DayMenu';
import type { Decor } from './useDayDecor';
import { dateName } from './dateNames';

export function YearView({
  anchor,
  selected,
  weekStart,
  decor,
  onMonth,
  onDay,
  onAddHoliday,
}: {
  anchor: Date;
  selected: Date;
  weekStart: number;
  decor: Decor;
  onMonth(month: Date): void;
  onDay(day: Date): void;
  onAddHoliday(day: Date): void;
}) {
  const { language } = useI18n();
  const year = anchor.getFullYear();
  const selectedKey = dayKey(selected);
  return (
    <div className="cal-year" data-calendar-grid="year">
      {Array.from({ length: 12 }, (_, m) => {
        const month = new Date(year, m, 1);
        const days = monthGridDays(month, weekStart);
        const inMonth = days.filter((d) => d.getMonth() === m);
        const holidayDays = inMonth.filter((d) => decor.of(d).holidays.length > 0);
        const selectedHoliday = selected.getMonth() === m && selected.getFullYear() === year ? decor.of(selected).holidays[0] : undefined;
        return (
          <section key={m} className="cal-year__month">
            <MonthMenu month={month} onAddHoliday={onAddHoliday}>
              <button type="button" className="cal-year__title" onClick={() => onMonth(month)}>
                {dateName(month, language, 'month')}
                {holidayDays.length > 0 && <span className="cal-year__count">{holidayDays.length}</span>}
              </button>
            </MonthMenu>
            {selectedHoliday && <p className="cal-year__holiday">{holidayName(selectedHoliday, language)}</p>}
            <div className="cal-year__days">
              {days.map((d) => {
                const key = dayKey(d);
                const decorOf = decor.of(d);
                return d.getMonth() === m ? (
                  <button
                    key={key}
                    type="button"
                    className="cal-year__day"
                    data-day={key}
                    data-selected={key === selectedKey || undefined}
                    style={decorOf.tint ? { ['--cell-tint' as string]: decorOf.tint } : undefined}
                    onClick={() => onDay(d)}
                  >
                    {d.getDate()}
                  </button>
                ) : (
                  <span key={key} />
                );
              })}
            </div>
          </section>
        );
      })}
    </div>
  );
}
