import { useEffect } from 'react';
import { useStore } from 'zustand';
import type { WeatherPlace } from './place';
import { FORECAST_TTL_MS, weatherStore } from './weatherStore';

/** The forecast of a place for a view: loaded when shown, forced again every half hour. */
export function useForecast(place: WeatherPlace | null, enabled: boolean) {
  const key = enabled ? (place?.key ?? null) : null;
  useEffect(() => {
    if (!key || !place) return;
    void weatherStore.getState().load(place);
    const timer = setInterval(() => void weatherStore.getState().load(place, true), FORECAST_TTL_MS);
    return () => clearInterval(timer);
    // the place is identified by its key: a new object for the same place asks nothing again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  const state = useStore(weatherStore);
  if (!key || state.key !== key) return { forecast: null, status: 'idle' as const, error: null };
  return { forecast: state.forecast, status: state.status, error: state.error };
}
