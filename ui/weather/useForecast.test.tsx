// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useForecast } from './useForecast';
import { FORECAST_TTL_MS } from './weatherStore';

const invokeStrict = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invokeStrict, isDesktop: () => true }));

const noon = () => new Date(new Date().setHours(13, 0, 0, 0)).toISOString();
const answer = (temperature: number) =>
  JSON.stringify({
    properties: {
      timeseries: [{ time: noon(), data: { instant: { details: { air_temperature: temperature } }, next_1_hours: { summary: { symbol_code: 'fair_day' } } } }],
    },
  });
const place = { key: '40.4168,-3.7038', lat: 40.4168, lon: -3.7038, label: 'Madrid' };

function View({ name }: { name: string }) {
  const { forecast, status } = useForecast({ ...place }, true);
  return <p data-view={name}>{forecast ? `${status} ${forecast.now?.temperature}` : status}</p>;
}

describe('the forecast of two views of one window', () => {
  beforeEach(() => {
    localStorage.clear();
    invokeStrict.mockReset();
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  });
  afterEach(() => vi.useRealTimers());

  it('the top bar and the calendar share one request, and every half hour one more', async () => {
    invokeStrict.mockResolvedValueOnce(answer(12)).mockResolvedValueOnce(answer(15));
    const { container } = render(
      <>
        <View name="top" />
        <View name="calendar" />
      </>,
    );
    const shown = () => [...container.querySelectorAll('[data-view]')].map((p) => p.textContent);
    await act(async () => {});
    expect(shown()).toEqual(['ready 12', 'ready 12']);
    expect(invokeStrict).toHaveBeenCalledTimes(1);
    expect(invokeStrict).toHaveBeenCalledWith('weather_forecast', { lat: place.lat, lon: place.lon });
    await act(async () => void vi.advanceTimersByTime(FORECAST_TTL_MS - 1));
    expect(invokeStrict).toHaveBeenCalledTimes(1);
    await act(async () => void vi.advanceTimersByTime(1));
    expect(invokeStrict).toHaveBeenCalledTimes(2);
    expect(shown()).toEqual(['ready 15', 'ready 15']);
  });
});
