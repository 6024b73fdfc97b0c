// One colour per importance level, the factory colours back, and a sample of the four bars.
import { Button } from '../../components/controls';
import { useI18n } from '../../i18n';
import type { Settings } from '../../model/settings';
import { SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { importanceColor, importanceLevels } from '../model/importance';
import { colourFieldValue, importanceColoursWith } from './paperSettings';

export interface CalendarImportanceSettingsProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
}

export function CalendarImportanceSettings({ settings: s, onChange }: CalendarImportanceSettingsProps) {
  const { t } = useI18n();
  return (
    <SettingsGroup
      label={t('settings.calendarImportanceGroup')}
      hint={t('settings.calendarImportanceHint')}
      action={
        <Button size="sm" variant="ghost" onClick={() => onChange({ calendarImportanceColors: {} })}>
          {t('settings.calendarImportanceReset')}
        </Button>
      }
    >
      {importanceLevels.map((level) => (
        <SettingsRow key={level} label={t(`settings.calendarImportance.${level}`)}>
          <input
            type="color"
            aria-label={t(`settings.calendarImportance.${level}`)}
            value={colourFieldValue(importanceColor(s, level), '#000000')}
            onChange={(e) => onChange({ calendarImportanceColors: importanceColoursWith(s.calendarImportanceColors, level, e.target.value) })}
          />
        </SettingsRow>
      ))}
      <div className="cal-settings__sample" aria-label={t('settings.calendarImportanceSample')} role="group">
        {importanceLevels.map((level) => (
          <span key={level} className="cal-settings__sample-bar" data-importance={level} style={{ borderLeftColor: importanceColor(s, level) }}>
            {t(`settings.calendarImportance.${level}`)}
          </span>
        ))}
      </div>
    </SettingsGroup>
  );
}
