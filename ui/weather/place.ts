import { weatherRegions } from './regions';
import { currentRegionName } from './regions/formerNames';

export interface WeatherPlace {
  key: string;
  lat: number;
  lon: number;
  label: string;
}

const round4 = (n: number) => Math.round(n * 10_000) / 10_000;

export function resolveWeatherPlace(code: string, regionName: string, language: string): { label: string; lat: number; lon: number } | null {
  const regions = weatherRegions(code);
  if (regions.length === 0) return null;
  const stored = currentRegionName(code, regionName);
  const region = regions.find((r) => r.name === stored);
  if (region) return { label: language === 'es' ? region.es : region.name, lat: region.lat, lon: region.lon };
  const lat = round4(regions.reduce((sum, r) => sum + r.lat, 0) / regions.length);
  const lon = round4(regions.reduce((sum, r) => sum + r.lon, 0) / regions.length);
  return { label: language === 'es' ? 'Todo el país' : 'Whole country', lat, lon };
}

export function weatherPlaceOf(
  settings: { weatherEnabled?: boolean; weatherCountry?: string; weatherPlace?: string } | null | undefined,
  language: string,
): WeatherPlace | null {
  if (!settings?.weatherEnabled || !settings.weatherCountry) return null;
  const place = resolveWeatherPlace(settings.weatherCountry, settings.weatherPlace ?? '', language);
  if (!place) return null;
  return { ...place, key: `${place.lat.toFixed(4)},${place.lon.toFixed(4)}` };
}
