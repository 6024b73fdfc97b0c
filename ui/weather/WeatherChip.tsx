import { useMemo } from 'react';
import { Tooltip } from '../components/controls';
import { useMail, useTexts } from '../views/port';
import { toUnit } from './forecast';
import { weatherPlaceOf } from './place';
import { useForecast } from './useForecast';
import { WeatherArt } from './WeatherArt';

/** The top bar's weather of the moment, when weather is on and a reading exists. */
export function WeatherChip() {
  const { t, language } = useTexts();
  const enabled = useMail((s) => s.mailbox?.settings.weatherEnabled ?? false);
  const country = useMail((s) => s.mailbox?.settings.weatherCountry ?? '');
  const region = useMail((s) => s.mailbox?.settings.weatherPlace ?? '');
  const unit = useMail((s) => s.mailbox?.settings.weatherUnit ?? 'c');
  const place = useMemo(
    () => weatherPlaceOf({ weatherEnabled: enabled, weatherCountry: country, weatherPlace: region }, language),
    [enabled, country, region, language],
  );
  const { forecast } = useForecast(place, enabled);
  const now = forecast?.now;
  if (!place || !now) return null;
  const title = `${t('weather.now')} · ${place.label} · MET Norway`;
  return (
    <Tooltip label={title}>
      <span className="topbar__weather" data-weather-chip title={title}>
        <WeatherArt name={now.icon} />
        <span>{toUnit(now.temperature, unit || 'c')}°</span>
      </span>
    </Tooltip>
  );
}
