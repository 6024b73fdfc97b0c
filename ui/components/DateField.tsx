// Date and time fields that take typing and follow the app's language and week start, with the
// app's own month picker instead of the web engine's.
import { format } from 'date-fns';
import { CalendarDays, ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from 'lucide-react';
import { useState, type KeyboardEvent } from 'react';
import { useI18n } from '../i18n';
import { dateLocaleOf, datePattern, formatDate, isoDay, parseDay } from '../i18n/dates';
import { monthGrid, readTypedDate, readTypedTime } from '../i18n/dateEntry';
import { cx } from '../theme/colors';
import { PopoverContent, PopoverRoot, PopoverTrigger } from './controls';
import './dateField.css';

export interface DateFieldProps {
  /** "yyyy-MM-dd", or empty. */
  value: string;
  onChange(value: string): void;
  name?: string;
  label: string;
  /** 0 Sunday, 1 Monday (the default)... */
  weekStart?: number;
  /** Emptying the field, or "clear", gives the empty text. */
  clearable?: boolean;
}

const monthOf = (value: string) => {
  const d = parseDay(value) ?? new Date();
  return { year: d.getFullYear(), month: d.getMonth() };
};

export function DateField({ value, onChange, name, label, weekStart = 1, clearable = false }: DateFieldProps) {
  const { t, language } = useI18n();
  const [text, setText] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [shownMonth, setShownMonth] = useState(() => monthOf(value));
  const day = parseDay(value);
  const shown = text ?? (day ? formatDate(day, language) : '');
  const locale = dateLocaleOf(language);
  const today = isoDay(new Date());
  const pick = (iso: string) => {
    onChange(iso);
    setText(null);
    setOpen(false);
  };
  const move = (months: number) =>
    setShownMonth(({ year, month }) => {
      const d = new Date(year, month + months, 1);
      return { year: d.getFullYear(), month: d.getMonth() };
    });
  const grid = monthGrid(shownMonth.year, shownMonth.month, weekStart);
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown' && e.altKey) {
      e.preventDefault();
      setShownMonth(monthOf(value));
      setOpen(true);
    }
  };
  return (
    <span className="pel-datefield">
      <input
        className="pel-field"
        name={name}
        aria-label={label}
        autoComplete="off"
        placeholder={datePattern(language).toLowerCase()}
        value={shown}
        onFocus={(e) => {
          setText(shown);
          e.currentTarget.select();
        }}
        onChange={(e) => {
          setText(e.target.value);
          const iso = readTypedDate(e.target.value, language);
          if (iso) onChange(iso);
          else if (clearable && !e.target.value.trim()) onChange('');
        }}
        onBlur={() => setText(null)}
        onKeyDown={onKey}
      />
      <PopoverRoot
        open={open}
        onOpenChange={(o) => {
          if (o) setShownMonth(monthOf(value));
          setOpen(o);
        }}
      >
        <PopoverTrigger asChild>
          <button type="button" className="pel-datefield__open" aria-label={t('dateField.open')}>
            <CalendarDays size={15} />
          </button>
        </PopoverTrigger>
        <PopoverContent className="pel-datepicker" data-date-picker aria-label={label}>
          <div className="pel-datepicker__head">
            <button type="button" aria-label={t('dateField.prevYear')} onClick={() => move(-12)}>
              <ChevronsLeft size={14} />
            </button>
            <button type="button" aria-label={t('dateField.prevMonth')} onClick={() => move(-1)}>
              <ChevronLeft size={14} />
            </button>
            <strong data-date-picker-title>{format(new Date(shownMonth.year, shownMonth.month, 1), 'LLLL yyyy', { locale })}</strong>
            <button type="button" aria-label={t('dateField.nextMonth')} onClick={() => move(1)}>
              <ChevronRight size={14} />
            </button>
            <button type="button" aria-label={t('dateField.nextYear')} onClick={() => move(12)}>
              <ChevronsRight size={14} />
            </button>
          </div>
          <div className="pel-datepicker__grid" role="grid">
            {grid.slice(0, 7).map((d) => (
              <span key={`w${d.getDay()}`} className="pel-datepicker__weekday" data-weekday={d.getDay()} title={format(d, 'EEEE', { locale })}>
                {format(d, 'EEEEEE', { locale })}
              </span>
            ))}
            {grid.map((d) => {
              const iso = isoDay(d);
              return (
                <button
                  key={iso}
                  type="button"
                  data-day={iso}
                  aria-label={format(d, 'PPPP', { locale })}
                  aria-pressed={iso === value}
                  className={cx(
                    'pel-datepicker__day',
                    d.getMonth() !== shownMonth.month && 'pel-datepicker__day--other',
                    iso === today && 'pel-datepicker__day--today',
                  )}
                  onClick={() => pick(iso)}
                >
                  {d.getDate()}
                </button>
              );
            })}
          </div>
          <div className="pel-datepicker__foot">
            <button type="button" onClick={() => pick(today)}>
              {t('common.today')}
            </button>
            {clearable && (
              <button type="button" onClick={() => pick('')}>
                {t('dateField.clear')}
              </button>
            )}
          </div>
        </PopoverContent>
      </PopoverRoot>
    </span>
  );
}

const stepTime = (value: string, minutes: number) => {
  const [h = 0, m = 0] = value.split(':').map(Number);
  const total = (((h * 60 + m + minutes) % 1440) + 1440) % 1440;
  return `${String(Math.floor(total / 60)).padStart(2, '0')}:${String(total % 60).padStart(2, '0')}`;
};

/** "HH:mm" typed whole ("15", "1530", "15:30"); the arrow keys move it by 15 minutes. */
export function TimeField({ value, onChange, name, label }: { value: string; onChange(value: string): void; name?: string; label: string }) {
  const [text, setText] = useState<string | null>(null);
  return (
    <input
      className="pel-field pel-timefield"
      name={name}
      aria-label={label}
      inputMode="numeric"
      autoComplete="off"
      maxLength={5}
      placeholder="hh:mm"
      value={text ?? value}
      onFocus={(e) => {
        setText(value);
        e.currentTarget.select();
      }}
      onChange={(e) => {
        setText(e.target.value);
        const time = readTypedTime(e.target.value);
        if (time) onChange(time);
      }}
      onBlur={() => setText(null)}
      onKeyDown={(e) => {
        if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
        e.preventDefault();
        const next = stepTime(readTypedTime(text ?? value) ?? value, e.key === 'ArrowUp' ? 15 : -15);
        setText(next);
        onChange(next);
      }}
    />
  );
}
