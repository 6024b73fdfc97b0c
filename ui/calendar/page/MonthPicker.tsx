// The title of the month, week and agenda views: the month in the interface's language, opening
// a year with arrows and its twelve months. A native month input shows the engine's own locale
// (English under WebKitGTK whatever the page's language), so the names come from our formatters.
import { useState, type ComponentPropsWithoutRef } from 'react';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { PopoverContent, PopoverRoot, PopoverTrigger } from '../../components/controls';
import { useI18n } from '../../i18n';
import { dateName } from './dateNames';

const MONTHS = Array.from({ length: 12 }, (_, m) => m);

/** Further props go to the title button, so a month menu can sit on it. */
export function MonthPicker({ anchor, onPick, ...trigger }: { anchor: Date; onPick(firstOfMonth: Date): void } & ComponentPropsWithoutRef<'button'>) {
  const { t, language } = useI18n();
  const [open, setOpen] = useState(false);
  const [year, setYear] = useState(anchor.getFullYear());
  const shownYear = anchor.getFullYear();
  const openWith = (next: boolean) => {
    if (next) setYear(shownYear);
    setOpen(next);
  };
  const pick = (month: number) => {
    setOpen(false);
    // the shown month keeps its day: a week view stays on its week
    if (year !== shownYear || month !== anchor.getMonth()) onPick(new Date(year, month, 1));
  };
  return (
    <PopoverRoot open={open} onOpenChange={openWith}>
      <PopoverTrigger {...trigger} className="cal__title cal__monthpicker" title={t('calendar.monthPickerHint')} data-calendar-month-picker>
        {dateName(anchor, language, 'monthYear')}
      </PopoverTrigger>
      <PopoverContent className="cal-monthpicker" aria-label={t('calendar.monthPicker')}>
        <PickerYear anchor={anchor} year={year} onYear={setYear} onPick={pick} />
      </PopoverContent>
    </PopoverRoot>
  );
}

/** The open picker's year and months: a component of its own, so a closed picker names no months. */
function PickerYear({ anchor, year, onYear, onPick }: { anchor: Date; year: number; onYear(year: number): void; onPick(month: number): void }) {
  const { language } = useI18n();
  const shownMonth = anchor.getMonth();
  const shownYear = anchor.getFullYear();
  return (
    <>
      <div className="cal-monthpicker__year">
        <button type="button" aria-label={String(year - 1)} onClick={() => onYear(year - 1)}>
          <ChevronLeft size={16} />
        </button>
        <strong>{year}</strong>
        <button type="button" aria-label={String(year + 1)} onClick={() => onYear(year + 1)}>
          <ChevronRight size={16} />
        </button>
      </div>
      <div className="cal-monthpicker__months">
        {MONTHS.map((m) => (
          <button key={m} type="button" aria-pressed={year === shownYear && m === shownMonth} data-month={m + 1} onClick={() => onPick(m)}>
            {dateName(new Date(year, m, 1), language, 'month')}
          </button>
        ))}
      </div>
    </>
  );
}
