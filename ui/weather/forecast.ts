// Reading MET Norway's Locationforecast answer into the moment and the days.
export interface WeatherDetails {
  humidity: number | null;
  pressure: number | null;
  uv: number | null;
  fog: number | null;
  wind: number | null;
  windDirection: number | null;
}

export interface ForecastDay {
  date: string;
  min: number;
  max: number;
  symbol: string;
  icon: string;
  details: WeatherDetails;
}

export interface Forecast {
  fetchedAt: number;
  now: { temperature: number; symbol: string; icon: string; details: WeatherDetails } | null;
  days: ForecastDay[];
}

const DAY_ART: Record<string, [string, string?]> = {
  clearsky: ['clear-day', 'clear-night'],
  fair: ['mostly-clear-day', 'mostly-clear-night'],
  partlycloudy: ['partly-cloudy-day', 'partly-cloudy-night'],
  cloudy: ['cloudy'],
  fog: ['fog', 'fog-night'],
  lightrain: ['drizzle'],
  rain: ['rain'],
  heavyrain: ['rain'],
  heavyrainshowers: ['rain'],
  lightrainshowers: ['partly-cloudy-day-drizzle', 'partly-cloudy-night-drizzle'],
  rainshowers: ['partly-cloudy-day-rain', 'partly-cloudy-night-rain'],
  lightsleet: ['sleet'],
  sleet: ['sleet'],
  heavysleet: ['sleet'],
  lightsnow: ['snow'],
  snow: ['snow'],
  heavysnow: ['snow'],
  lightsnowshowers: ['partly-cloudy-day-snow', 'partly-cloudy-night-snow'],
  snowshowers: ['partly-cloudy-day-snow', 'partly-cloudy-night-snow'],
  rainandthunder: ['thunderstorms-rain'],
  lightrainandthunder: ['thunderstorms-rain'],
  sleetandthunder: ['thunderstorms-sleet'],
  snowandthunder: ['thunderstorms-snow'],
  partlycloudyandthunder: ['thunderstorms'],
  cloudyandthunder: ['thunderstorms'],
  fogandthunder: ['thunderstorms'],
};

/** The art name of a service symbol such as "rainshowers_night". */
export function weatherIcon(symbol: string): string {
  const s = symbol.trim().toLowerCase();
  const night = s.endsWith('_night');
  const base = s.replace(/_(day|night|polartwilight)$/, '');
  const art = DAY_ART[base];
  if (art) return night && art[1] ? art[1] : art[0];
  if (base.includes('thunder')) {
    if (base.includes('snow')) return 'thunderstorms-snow';
    if (base.includes('sleet')) return 'thunderstorms-sleet';
    if (base.includes('rain')) return 'thunderstorms-rain';
    return night ? 'thunderstorms-night' : 'thunderstorms';
  }
  for (const word of ['snow', 'sleet', 'rain', 'drizzle', 'fog']) if (base.includes(word)) return word;
  return 'cloudy';
}

/** Degrees Celsius in the chosen unit, rounded. */
export function toUnit(celsius: number, unit: string): number {
  // + 0 turns a rounded -0 into 0
  return Math.round(unit === 'f' ? celsius * 1.8 + 32 : celsius) + 0;
}
export const displayTemperature = toUnit;

type Json = Record<string, unknown>;
const obj = (v: unknown): Json | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const pad = (n: number) => String(n).padStart(2, '0');

function detailsOf(d: Json): WeatherDetails {
  return {
    humidity: num(d.relative_humidity),
    pressure: num(d.air_pressure_at_sea_level),
    uv: num(d.ultraviolet_index_clear_sky),
    fog: num(d.fog_area_fraction),
    wind: num(d.wind_speed),
    windDirection: num(d.wind_from_direction),
  };
}

function symbolOf(data: Json): string {
  for (const span of ['next_1_hours', 'next_6_hours', 'next_12_hours']) {
    const code = obj(obj(obj(data[span])?.summary))?.symbol_code;
    if (typeof code === 'string') return code;
  }
  return '';
}

export function parseForecast(json: unknown, now: Date = new Date()): Forecast | null {
  const steps = obj(obj(json)?.properties)?.timeseries;
  if (!Array.isArray(steps) || steps.length === 0) return null;
  let current: Forecast['now'] = null;
  const days = new Map<string, ForecastDay & { distance: number }>();
  for (const raw of steps) {
    const step = obj(raw);
    const data = obj(step?.data);
    const instant = obj(obj(data?.instant)?.details);
    const temperature = num(instant?.air_temperature);
    if (!step || typeof step.time !== 'string' || !data || !instant || temperature == null) continue;
    const at = new Date(step.time);
    if (Number.isNaN(at.getTime())) continue;
    const symbol = symbolOf(data);
    const details = detailsOf(instant);
    current ??= { temperature, symbol, icon: weatherIcon(symbol), details };
    const six = obj(obj(data.next_6_hours)?.details);
    const low = num(six?.air_temperature_min) ?? temperature;
    const high = num(six?.air_temperature_max) ?? temperature;
    const date = `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
    const distance = Math.abs(at.getHours() - 13);
    const day = days.get(date);
    if (!day) {
      days.set(date, { date, min: low, max: high, symbol, icon: '', details, distance });
      continue;
    }
    day.min = Math.min(day.min, low);
    day.max = Math.max(day.max, high);
    if (distance < day.distance && symbol) Object.assign(day, { symbol, details, distance });
  }
  if (days.size === 0) return null;
  const list = [...days.values()]
    .sort((a, b) => a.date.localeCompare(b.date))
    .map(({ distance: _distance, ...d }) => ({ ...d, min: Math.round(d.min), max: Math.round(d.max), icon: weatherIcon(d.symbol) }));
  return { fetchedAt: now.getTime(), now: current, days: list };
}
