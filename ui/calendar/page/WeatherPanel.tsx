import { useEffect, useRef } from 'react';
import { useI18n } from '../../i18n';
import { countryName } from '../../model/holidayCountries';
import type { Settings } from '../../model/settings';
import { displayTemperature, pressureNeedleAngle, uvClass, uvNeedleAngle, WeatherArt, type ForecastDay, type WeatherPlace } from '../../weather';

const PANEL_W = 344;
const EDGE = 8;

/** Next to the mark: under it, or above when there is no room; never closer than 8 px to the window's edges. */
export function panelPosition(mark: DOMRect, height: number, view: { width: number; height: number }) {
  const left = Math.min(Math.max(EDGE, mark.left + mark.width / 2 - PANEL_W / 2), view.width - PANEL_W - EDGE);
  const below = mark.bottom + 6;
  const top = below + height + EDGE <= view.height ? below : Math.max(EDGE, mark.top - 6 - height);
  return { left, top };
}

function Dial({ angle, label }: { angle: number; label: string }) {
  return (
    <svg viewBox="0 0 64 44" width="64" height="44" aria-hidden="true" data-dial={label}>
      <path d="M8 40a24 24 0 1 1 48 0" fill="none" stroke="var(--border-strong)" strokeWidth="4" strokeLinecap="round" />
      <line x1="32" y1="40" x2="32" y2="18" stroke="var(--ink)" strokeWidth="2.5" strokeLinecap="round" transform={`rotate(${angle} 32 40)`} />
      <circle cx="32" cy="40" r="3" fill="var(--ink)" />
    </svg>
  );
}

export function WeatherPanel({
  day,
  place,
  settings,
  anchor,
  onClose,
}: {
  day: ForecastDay;
  place: WeatherPlace;
  settings: Settings;
  anchor: HTMLElement;
  onClose(): void;
}) {
  const { t, language } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const key = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    const down = (e: PointerEvent) => !ref.current?.contains(e.target as Node) && !anchor.contains(e.target as Node) && onClose();
    window.addEventListener('keydown', key);
    window.addEventListener('pointerdown', down);
    return () => {
      window.removeEventListener('keydown', key);
      window.removeEventListener('pointerdown', down);
    };
  }, [anchor, onClose]);
  const unit = settings.weatherUnit || 'c';
  const noon = new Date(`${day.date}T12:00:00`);
  const title =
    language === 'es'
      ? noon.toLocaleDateString('es', { weekday: 'long', day: 'numeric', month: 'long' })
      : noon.toLocaleDateString('en', { weekday: 'long', month: 'long', day: 'numeric' });
  const country = countryName(settings.weatherCountry, language);
  const d = day.details;
  const dash = '—';
  const cls = uvClass(d.uv);
  const pos = panelPosition(anchor.getBoundingClientRect(), 360, { width: window.innerWidth, height: window.innerHeight });
  return (
    <div
      ref={ref}
      className="cal-weather-panel"
      role="dialog"
      aria-label={t('calendar.weather')}
      data-weather-panel
      style={{ left: pos.left, top: pos.top, width: PANEL_W }}
    >
      <header>
        <strong>{title}</strong>
        <WeatherArt name={day.icon} size={56} />
        <span className="cal-weather-panel__big">
          {displayTemperature(day.max, unit)}°{unit === 'f' ? 'F' : 'C'}
        </span>
        <span>
          {displayTemperature(day.min, unit)}° / {displayTemperature(day.max, unit)}°
        </span>
        <span className="cal-weather-panel__place">{place.label ? `${country} · ${place.label}` : country}</span>
      </header>
      <dl>
        <div>
          <dt>{t('weather.uv')}</dt>
          <dd>
            <Dial angle={uvNeedleAngle(d.uv)} label="uv" />
            {d.uv == null ? dash : d.uv.toFixed(1)} {cls && <small>{t(`weather.uv.${cls}`)}</small>}
          </dd>
        </div>
        <div>
          <dt>{t('weather.humidity')}</dt>
          <dd>{d.humidity == null ? dash : `${Math.round(d.humidity)} %`}</dd>
        </div>
        <div>
          <dt>{t('weather.pressure')}</dt>
          <dd>
            <Dial angle={pressureNeedleAngle(d.pressure)} label="pressure" />
            {d.pressure == null ? dash : `${Math.round(d.pressure)} hPa`}
          </dd>
        </div>
        <div>
          <dt>{t('weather.fog')}</dt>
          <dd>{d.fog == null ? dash : `${Math.round(d.fog)} %`}</dd>
        </div>
        <div>
          <dt>{t('weather.wind')}</dt>
          <dd>
            {d.wind == null ? dash : `${d.wind.toFixed(1)} ${t('weather.windUnit')}`}
            {d.wind != null && <small>{Math.round(d.wind * 3.6)} km/h</small>}
          </dd>
        </div>
      </dl>
      <footer>{t('weather.source')}</footer>
    </div>
  );
}
