// Each window's forecast of the place it shows, with a web-storage cache of half an hour.
import { createStore } from 'zustand/vanilla';
import { invokeStrict, isDesktop } from '../bridge/bridge';
import { parseForecast, type Forecast, type WeatherDetails } from './forecast';
import type { WeatherPlace } from './place';
import { webStorage } from '../shared/webStorage';

export const FORECAST_TTL_MS = 1_800_000;
const CACHE_PREFIX = 'pelmora.weather.v2:';

export interface CacheEntry {
  fetchedAt: number;
  forecast: Forecast;
}

const NO_DETAILS: WeatherDetails = { humidity: null, pressure: null, uv: null, fog: null, wind: null, windDirection: null };

export function readForecastCache(key: string): CacheEntry | null {
  try {
    const raw = webStorage()?.getItem(CACHE_PREFIX + key);
    if (!raw) return null;
    const entry = JSON.parse(raw) as CacheEntry;
    if (typeof entry?.fetchedAt !== 'number' || !Array.isArray(entry.forecast?.days)) return null;
    // Older entries may lack some readings: they read as missing.
    const forecast: Forecast = {
      ...entry.forecast,
      now: entry.forecast.now ? { ...entry.forecast.now, details: { ...NO_DETAILS, ...entry.forecast.now.details } } : null,
      days: entry.forecast.days.map((d) => ({ ...d, details: { ...NO_DETAILS, ...d.details } })),
    };
    return { fetchedAt: entry.fetchedAt, forecast };
  } catch {
    return null;
  }
}

export function writeForecastCache(key: string, entry: CacheEntry): void {
  try {
    webStorage()?.setItem(CACHE_PREFIX + key, JSON.stringify(entry));
  } catch {
    // a full or missing storage only costs a new request later
  }
}

/** The command's JSON text; null outside the desktop shell. */
export async function weatherForecast(lat: number, lon: number): Promise<string | null> {
  if (!isDesktop()) return null;
  try {
    return await invokeStrict<string>('weather_forecast', { lat, lon });
  } catch (error) {
    throw new Error(typeof error === 'string' ? error : 'el clima no pudo pedirse');
  }
}

export interface WeatherState {
  key: string | null;
  forecast: Forecast | null;
  status: 'idle' | 'loading' | 'ready' | 'error';
  error: string | null;
  load(place: WeatherPlace | null, force?: boolean): Promise<void>;
}

export function createWeatherStore(fetchText = weatherForecast, now = () => Date.now()) {
  const running = new Map<string, Promise<void>>();
  return createStore<WeatherState>()((set, get) => ({
    key: null,
    forecast: null,
    status: 'idle',
    error: null,
    async load(place, force = false) {
      const key = place?.key;
      if (!place || !key) return;
      const s = get();
      if (!force && s.key === key && s.status === 'ready' && s.forecast) return;
      if (!force) {
        const cached = readForecastCache(key);
        if (cached && now() - cached.fetchedAt < FORECAST_TTL_MS && cached.forecast.days.length > 0) {
          set({ key, forecast: cached.forecast, status: 'ready', error: null });
          return;
        }
      }
      const shared = running.get(key);
      if (shared) return shared;
      if (get().key !== key) set({ key, forecast: null });
      set({ status: 'loading', error: null });
      const request = (async () => {
        try {
          const text = await fetchText(place.lat, place.lon);
          if (text == null) throw new Error('El clima se pide desde la aplicación de escritorio.');
          const forecast = parseForecast(JSON.parse(text), new Date(now()));
          if (!forecast) throw new Error('El pronóstico llegó vacío.');
          writeForecastCache(key, { fetchedAt: forecast.fetchedAt, forecast });
          if (get().key === key) set({ forecast, status: 'ready', error: null });
        } catch (error) {
          // a failed request draws no weather, even over an earlier reading
          if (get().key === key)
            set({ status: 'error', forecast: null, error: error instanceof Error && error.message ? error.message : 'El clima no pudo pedirse.' });
        } finally {
          running.delete(key);
        }
      })();
      running.set(key, request);
      return request;
    },
  }));
}

export const weatherStore = createWeatherStore();
