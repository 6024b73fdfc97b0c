// The grid's paper, the first day of the week and the weekend's tints.
import { Switch } from '../../components/controls';
import { useI18n } from '../../i18n';
import type { Settings } from '../../model/settings';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { calendarStyles, colourFieldValue, weekStartChoices } from './paperSettings';

export interface CalendarPaperSettingsProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

export function CalendarPaperSettings({ settings: s, onChange }: CalendarPaperSettingsProps) {
  const { t, language } = useI18n();
  const saturday = s.calendarSaturdayTint ?? s.calendarWeekendTint;
  const sunday = s.calendarSundayTint ?? s.calendarWeekendTint;
  return (
    <>
      <SettingsGroup label={t('settings.calendarPaperGroup')} hint={t('settings.calendarPaperHint')}>
        <div role="radiogroup" aria-label={t('settings.calendarPaperGroup')} className="cal-settings__papers">
          {calendarStyles.map((style) => (
            <label key={style} className={`cal-settings__paper cal-settings__paper--${style}`} data-calendar-style={style}>
              <input type="radio" name="calendar-paper" value={style} checked={s.calendarStyle === style} onChange={() => onChange({ calendarStyle: style })} />
              <span className="cal-settings__paper-name">{t(`settings.calendarSkin.${style}`)}</span>
              <span className="cal-settings__paper-hint">{t(`settings.calendarSkin.${style}Hint`)}</span>
            </label>
          ))}
        </div>
        <SettingsRow label={t('settings.calendarWeekStart')} hint={t('settings.calendarWeekStartHint')}>
          <select
            aria-label={t('settings.calendarWeekStart')}
            value={s.calendarWeekStart}
            onChange={(e) => onChange({ calendarWeekStart: Number(e.target.value) })}
          >
            {weekStartChoices(language).map((d) => (
              <option key={d.value} value={d.value}>
                {d.label}
              </option>
            ))}
          </select>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.calendarWeekendGroup')} hint={t('settings.calendarWeekendHint')}>
        <SettingsRow label={t('settings.calendarSaturday')}>
          <Switch checked={saturday} onCheckedChange={(v) => onChange({ calendarSaturdayTint: v })} label={t('settings.calendarSaturday')} />
          <input
            type="color"
            aria-label={t('settings.calendarSaturdayColor')}
            value={colourFieldValue(s.calendarSaturdayColor || s.calendarWeekendColor, '#b8862b')}
            onChange={(e) => onChange({ calendarSaturdayColor: e.target.value })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarSunday')}>
          <Switch checked={sunday} onCheckedChange={(v) => onChange({ calendarSundayTint: v })} label={t('settings.calendarSunday')} />
          <input
            type="color"
            aria-label={t('settings.calendarSundayColor')}
            value={colourFieldValue(s.calendarSundayColor || s.calendarWeekendColor, '#c2703a')}
            onChange={(e) => onChange({ calendarSundayColor: e.target.value })}
          />
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
