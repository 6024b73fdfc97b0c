// Choosing when the letter leaves.
import { useState } from 'react';
import { Clock } from 'lucide-react';
import { PopoverContent, PopoverRoot, PopoverTrigger } from '../components/controls';
import { useI18n } from '../i18n/I18nProvider';
import { inOneHour, localInputValue, nextMondayAt9, scheduleWarning, tomorrowAt8 } from './schedule';

export function SchedulePopover(props: { sendAt?: string; onChange(sendAt: string | undefined): void }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const at = props.sendAt ? new Date(props.sendAt) : null;
  const warning = at ? scheduleWarning(at, new Date()) : null;
  const pick = (date: Date) => props.onChange(date.toISOString());
  return (
    <PopoverRoot open={open} onOpenChange={setOpen}>
      <PopoverTrigger className="compose-chip" aria-label={t('compose.schedule')} data-testid="compose-schedule">
        <Clock size={14} />
      </PopoverTrigger>
      <PopoverContent className="compose-menu" align="end">
        <input
          type="datetime-local"
          value={at ? localInputValue(at) : ''}
          onChange={(e) => (e.target.value ? pick(new Date(e.target.value)) : props.onChange(undefined))}
        />
        <div className="compose-presets">
          <button type="button" onClick={() => pick(inOneHour(new Date()))}>
            {t('compose.presetHour')}
          </button>
          <button type="button" onClick={() => pick(tomorrowAt8(new Date()))}>
            {t('compose.presetTomorrow')}
          </button>
          <button type="button" onClick={() => pick(nextMondayAt9(new Date()))}>
            {t('compose.presetMonday')}
          </button>
        </div>
        {warning === 'past' && <p className="compose-warning">{t('compose.schedulePast')}</p>}
        {warning === 'after-hours' && <p className="compose-warning">{t('compose.scheduleAfterHours')}</p>}
        {at && (
          <button
            type="button"
            onClick={() => {
              props.onChange(undefined);
              setOpen(false);
            }}
          >
            {t('compose.scheduleNow')}
          </button>
        )}
      </PopoverContent>
    </PopoverRoot>
  );
}
