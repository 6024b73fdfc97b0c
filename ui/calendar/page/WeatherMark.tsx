import { displayTemperature, WeatherArt, type ForecastDay } from '../../weather';
import { useI18n } from '../../i18n';
import type { Settings } from '../../model/settings';

/** A day's forecast on the grid; a click opens the details panel when details are on. */
export function WeatherMark({
  day,
  settings,
  large = false,
  onOpen,
}: {
  day: ForecastDay | null;
  settings: Settings;
  large?: boolean;
  onOpen(el: HTMLElement): void;
}) {
  const { t } = useI18n();
  if (!day) return null;
  const unit = settings.weatherUnit || 'c';
  const low = `${displayTemperature(day.min, unit)}°`;
  const high = `${displayTemperature(day.max, unit)}°`;
  const title = `${t('calendar.weather')} · ${low} / ${high} · MET Norway`;
  const show = settings.weatherShow || 'both';
  return (
    <button
      type="button"
      className={`cal-weather${large ? ' cal-weather--large' : ''}`}
      title={title}
      data-weather-day={day.date}
      disabled={!settings.weatherDetails}
      onClick={(e) => {
        e.stopPropagation();
        if (settings.weatherDetails) onOpen(e.currentTarget);
      }}
      onDoubleClick={(e) => e.stopPropagation()}
    >
      {show !== 'temp' && <WeatherArt name={day.icon} size={large ? 40 : 18} />}
      {show !== 'icon' && <span className="cal-weather__high">{high}</span>}
      {large && (
        <span className="cal-weather__range">
          {low} / {high}
        </span>
      )}
    </button>
  );
}
