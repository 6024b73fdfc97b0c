// The user's own holidays: listed by date, each editable and removable, and a line to add one.
import { useState, type FormEvent } from 'react';
import { Button, TextInput } from '../../components/controls';
import { DateField } from '../../components/DateField';
import { formatLongDate, useI18n } from '../../i18n';
import type { ManualHoliday, Settings } from '../../model/settings';
import { EmptyNote, SettingsGroup } from '../../settings/frame/layout';
import { removeManualHoliday, saveManualHoliday, sortedManualHolidays, type ManualHolidayDraft } from './holidaySettings';

export interface CalendarManualHolidaysProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

function HolidayForm({
  draft,
  submitLabel,
  onSave,
  onCancel,
}: {
  draft: ManualHolidayDraft;
  submitLabel: string;
  onSave(d: ManualHolidayDraft): boolean;
  onCancel?(): void;
}) {
  const { t } = useI18n();
  const [date, setDate] = useState(draft.date);
  const [name, setName] = useState(draft.name);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (onSave({ id: draft.id, date, name }) && !draft.id) setName('');
  };
  return (
    <form className="cal-settings__holiday-form" onSubmit={submit}>
      <DateField label={t('settings.calendarManualDate')} value={date} onChange={setDate} />
      <TextInput
        aria-label={t('settings.calendarManualName')}
        placeholder={t('holidayDialog.placeholder')}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <Button type="submit" size="sm" disabled={!date || !name.trim()}>
        {submitLabel}
      </Button>
      {onCancel && (
        <Button type="button" size="sm" variant="ghost" onClick={onCancel}>
          {t('common.cancel')}
        </Button>
      )}
    </form>
  );
}

export function CalendarManualHolidays({ settings: s, onChange }: CalendarManualHolidaysProps) {
  const { t, language } = useI18n();
  const [editing, setEditing] = useState<string | null>(null);
  const list = sortedManualHolidays(s.calendarManualHolidays);
  const save = (draft: ManualHolidayDraft) => {
    const patch = saveManualHoliday(s.calendarManualHolidays, draft, s.calendarCountry);
    if (!patch) return false;
    onChange(patch);
    setEditing(null);
    return true;
  };
  const row = (h: ManualHoliday) =>
    editing === h.id ? (
      <li key={h.id}>
        <HolidayForm draft={h} submitLabel={t('common.save')} onSave={save} onCancel={() => setEditing(null)} />
      </li>
    ) : (
      <li key={h.id} className="cal-settings__holiday" data-manual-holiday={h.id}>
        <span className="cal-settings__holiday-date">{formatLongDate(h.date, language)}</span>
        <span className="cal-settings__holiday-name">{h.name}</span>
        <Button size="sm" variant="ghost" aria-label={`${t('settings.calendarManualEdit')}: ${h.name}`} onClick={() => setEditing(h.id)}>
          {t('settings.calendarManualEdit')}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          aria-label={`${t('settings.calendarManualRemove')}: ${h.name}`}
          onClick={() => onChange({ calendarManualHolidays: removeManualHoliday(s.calendarManualHolidays, h.id) as ManualHoliday[] })}
        >
          {t('settings.calendarManualRemove')}
        </Button>
      </li>
    );
  return (
    <SettingsGroup label={t('settings.calendarManualGroup')} hint={t('settings.calendarManualHint')}>
      {list.length === 0 ? <EmptyNote>{t('settings.calendarManualEmpty')}</EmptyNote> : <ul className="cal-settings__holidays">{list.map(row)}</ul>}
      <HolidayForm draft={{ date: '', name: '' }} submitLabel={t('settings.calendarManualAdd')} onSave={save} />
    </SettingsGroup>
  );
}
