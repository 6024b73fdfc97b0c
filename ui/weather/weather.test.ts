// @vitest-environment jsdom
import { parseForecast, toUnit, weatherIcon } from './forecast';
import { weatherPlaceOf } from './place';
import { weatherRegions } from './regions';
import { createWeatherStore, FORECAST_TTL_MS, readForecastCache, writeForecastCache } from './weatherStore';

describe('weatherIcon', () => {
  it.each([
    ['clearsky_day', 'clear-day'],
    ['clearsky_night', 'clear-night'],
    ['rainshowers_night', 'partly-cloudy-night-rain'],
    ['heavyrain_night', 'rain'],
    ['cloudy', 'cloudy'],
    ['fog_night', 'fog-night'],
    ['lightsnowshowers_polartwilight', 'partly-cloudy-day-snow'],
    ['  FAIR_DAY ', 'mostly-clear-day'],
    ['heavysleetshowersandthunder_day', 'thunderstorms-sleet'],
    ['weirdthunder_night', 'thunderstorms-night'],
    ['lightssleetshowers_day', 'sleet'],
    ['something', 'cloudy'],
  ])('%s gives %s', (symbol, art) => expect(weatherIcon(symbol)).toBe(art));
});

describe('toUnit', () => {
  it.each([
    [21.4, 'c', 21],
    [21.5, 'c', 22],
    [0, 'f', 32],
    [-40, 'f', -40],
    [20, 'x', 20],
  ])('%s °C in %s is %s', (c, unit, out) => expect(toUnit(c as number, unit as string)).toBe(out));
});

const step = (time: string, t: number, symbol?: string, six?: { min?: number; max?: number }) => ({
  time,
  data: {
    instant: { details: { air_temperature: t, relative_humidity: 50, wind_speed: 'x' } },
    ...(symbol ? { next_1_hours: { summary: { symbol_code: symbol } } } : {}),
    ...(six ? { next_6_hours: { details: { air_temperature_min: six.min, air_temperature_max: six.max } } } : {}),
  },
});
const local = (h: number, day = 15) => new Date(2026, 11, day, h, 0).toISOString();

describe('parseForecast', () => {
  it('takes now from the first usable step and each day from the step nearest 13:00', () => {
    const json = {
      properties: {
        timeseries: [
          { time: local(8) },
          step(local(9), 10.4, 'fair_day'),
          step(local(12), 18, 'partlycloudy_day', { min: 9.6, max: 22.5 }),
          step(local(14), 20, 'rain'),
          step(local(9, 16), 5, 'snow'),
        ],
      },
    };
    const f = parseForecast(json, new Date(5))!;
    expect(f.fetchedAt).toBe(5);
    expect(f.now).toMatchObject({ temperature: 10.4, symbol: 'fair_day', icon: 'mostly-clear-day' });
    expect(f.now!.details).toEqual({ humidity: 50, pressure: null, uv: null, fog: null, wind: null, windDirection: null });
    expect(f.days.map((d) => [d.date, d.min, d.max, d.symbol, d.icon])).toEqual([
      ['2026-12-15', 10, 23, 'partlycloudy_day', 'partly-cloudy-day'],
      ['2026-12-16', 5, 5, 'snow', 'snow'],
    ]);
  });

  it('answers null without usable steps', () => {
    expect(parseForecast({})).toBeNull();
    expect(parseForecast({ properties: { timeseries: [] } })).toBeNull();
    expect(parseForecast({ properties: { timeseries: [{ time: local(9), data: {} }] } })).toBeNull();
  });
});

describe('weatherPlaceOf', () => {
  it.each([
    ['off', { weatherEnabled: false, weatherCountry: 'AR' }, 'es', null],
    ['no country', { weatherEnabled: true, weatherCountry: '' }, 'es', null],
    ['a country without regions', { weatherEnabled: true, weatherCountry: 'ZZ' }, 'es', null],
    ['a region in Spanish', { weatherEnabled: true, weatherCountry: 'es', weatherPlace: 'Seville' }, 'es', { label: 'Sevilla', key: '37.3891,-5.9845' }],
    ['a region in English', { weatherEnabled: true, weatherCountry: 'ES', weatherPlace: 'Seville' }, 'en', { label: 'Seville' }],
    ['an unknown region: the whole country', { weatherEnabled: true, weatherCountry: 'AR', weatherPlace: 'Atlantis' }, 'en', { label: 'Whole country' }],
  ])('%s', (_n, settings, language, expected) => {
    const place = weatherPlaceOf(settings, language);
    if (expected === null) expect(place).toBeNull();
    else expect(place).toMatchObject(expected);
  });

  it('averages the regions for the whole country, four decimals in the key', () => {
    const regions = weatherRegions('AR');
    const place = weatherPlaceOf({ weatherEnabled: true, weatherCountry: 'AR' }, 'es')!;
    expect(place.label).toBe('Todo el país');
    expect(place.lat).toBeCloseTo(regions.reduce((s, r) => s + r.lat, 0) / regions.length, 4);
    expect(place.key).toBe(`${place.lat.toFixed(4)},${place.lon.toFixed(4)}`);
  });
});

describe('weatherStore', () => {
  const place = { key: '1.0000,2.0000', lat: 1, lon: 2, label: 'X' };
  const answer = JSON.stringify({ properties: { timeseries: [step(local(13), 12, 'clearsky_day')] } });
  beforeEach(() => localStorage.clear());

  it('fetches once for concurrent loads, caches, and trusts the cache for half an hour', async () => {
    let clock = 1_000_000;
    const fetchText = vi.fn(async () => answer);
    const store = createWeatherStore(fetchText, () => clock);
    await Promise.all([store.getState().load(place), store.getState().load(place)]);
    expect(fetchText).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ key: place.key, status: 'ready' });
    expect(readForecastCache(place.key)!.fetchedAt).toBe(1_000_000);

    const other = createWeatherStore(fetchText, () => clock);
    clock += FORECAST_TTL_MS - 1;
    await other.getState().load(place);
    expect(fetchText).toHaveBeenCalledTimes(1);
    expect(other.getState().forecast!.now!.temperature).toBe(12);
    clock += 1;
    await createWeatherStore(fetchText, () => clock)
      .getState()
      .load(place);
    expect(fetchText).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['outside the shell', async () => null, 'El clima se pide desde la aplicación de escritorio.'],
    ['an empty forecast', async () => '{"properties":{"timeseries":[]}}', 'El pronóstico llegó vacío.'],
    [
      'a command failure',
      async () => {
        throw new Error('MET Norway contestó 503');
      },
      'MET Norway contestó 503',
    ],
  ])('reports %s as an error and draws nothing', async (_n, fetchText, message) => {
    const store = createWeatherStore(fetchText as () => Promise<string | null>);
    await store.getState().load(place);
    expect(store.getState()).toMatchObject({ status: 'error', error: message, forecast: null });
  });

  it('a forced reload that fails takes the earlier reading away', async () => {
    let fail = false;
    const store = createWeatherStore(async () => {
      if (fail) throw new Error('MET Norway contestó 503');
      return answer;
    });
    await store.getState().load(place);
    expect(store.getState().forecast).not.toBeNull();
    fail = true;
    await store.getState().load(place, true);
    expect(store.getState()).toMatchObject({ status: 'error', forecast: null });
  });

  it('reads missing readings of an older cache entry as null', () => {
    writeForecastCache('k', { fetchedAt: 1, forecast: { fetchedAt: 1, now: { temperature: 1, symbol: '', icon: 'cloudy', details: {} as never }, days: [] } });
    expect(readForecastCache('k')!.forecast.now!.details.uv).toBeNull();
  });
});
