import type { ReactElement } from 'react';
import { Bolt, Cloud, Drops, Flakes, FogLines, Gusts, Hail, Moon, Sleet, Sun } from './artLayers';

// The 27 weather pictures, one per art name; a name without its own picture draws the cloudy one.
const small = { x: 20, y: 20, r: 8 };
const ART: Record<string, () => ReactElement> = {
  'clear-day': () => <Sun />,
  'clear-night': () => <Moon />,
  'mostly-clear-day': () => (
    <>
      <Sun x={28} y={28} r={11} />
      <Cloud scale={0.55} dy={14} />
    </>
  ),
  'mostly-clear-night': () => (
    <>
      <Moon x={30} y={26} />
      <Cloud scale={0.55} dy={14} />
    </>
  ),
  'partly-cloudy-day': () => (
    <>
      <Sun {...small} />
      <Cloud />
    </>
  ),
  'partly-cloudy-night': () => (
    <>
      <Moon x={22} y={20} r={9} />
      <Cloud />
    </>
  ),
  'partly-cloudy-day-drizzle': () => (
    <>
      <Sun {...small} />
      <Cloud />
      <Drops light />
    </>
  ),
  'partly-cloudy-night-drizzle': () => (
    <>
      <Moon x={22} y={20} r={9} />
      <Cloud />
      <Drops light />
    </>
  ),
  'partly-cloudy-day-rain': () => (
    <>
      <Sun {...small} />
      <Cloud />
      <Drops />
    </>
  ),
  'partly-cloudy-night-rain': () => (
    <>
      <Moon x={22} y={20} r={9} />
      <Cloud />
      <Drops />
    </>
  ),
  'partly-cloudy-day-snow': () => (
    <>
      <Sun {...small} />
      <Cloud />
      <Flakes />
    </>
  ),
  'partly-cloudy-night-snow': () => (
    <>
      <Moon x={22} y={20} r={9} />
      <Cloud />
      <Flakes />
    </>
  ),
  cloudy: () => <Cloud />,
  overcast: () => (
    <>
      <Cloud dark scale={0.8} dy={-8} />
      <Cloud />
    </>
  ),
  drizzle: () => (
    <>
      <Cloud />
      <Drops light />
    </>
  ),
  rain: () => (
    <>
      <Cloud dark />
      <Drops />
    </>
  ),
  sleet: () => (
    <>
      <Cloud dark />
      <Sleet />
    </>
  ),
  snow: () => (
    <>
      <Cloud />
      <Flakes />
    </>
  ),
  hail: () => (
    <>
      <Cloud dark />
      <Hail />
    </>
  ),
  fog: () => (
    <>
      <Cloud dy={-8} />
      <FogLines />
    </>
  ),
  'fog-day': () => (
    <>
      <Sun {...small} />
      <FogLines top={38} />
    </>
  ),
  'fog-night': () => (
    <>
      <Moon x={22} y={20} r={9} />
      <FogLines top={38} />
    </>
  ),
  thunderstorms: () => (
    <>
      <Cloud dark />
      <Bolt />
    </>
  ),
  'thunderstorms-rain': () => (
    <>
      <Cloud dark />
      <Drops count={2} />
      <Bolt />
    </>
  ),
  'thunderstorms-sleet': () => (
    <>
      <Cloud dark />
      <Sleet />
      <Bolt />
    </>
  ),
  'thunderstorms-snow': () => (
    <>
      <Cloud dark />
      <Flakes />
      <Bolt />
    </>
  ),
  wind: () => <Gusts />,
};

export const weatherArtNames = Object.keys(ART);

/** The drawing of an art name; unknown names (thunderstorms-night among them) draw the cloudy picture. */
export function weatherArt(name: string): { name: string; draw: () => ReactElement } {
  return ART[name] ? { name, draw: ART[name] } : { name: 'cloudy', draw: ART.cloudy };
}

export function WeatherArt({ name, size = 16 }: { name: string; size?: number }) {
  const art = weatherArt(name);
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" data-weather-art={art.name} aria-hidden="true" focusable="false">
      {art.draw()}
    </svg>
  );
}
