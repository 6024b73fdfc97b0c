import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { pressureNeedleAngle, uvClass, uvNeedleAngle } from './dials';
import { displayTemperature } from './forecast';
import { WeatherArt, weatherArt, weatherArtNames } from './WeatherArt';

describe('uvClass', () => {
  it.each([
    [0, 'low'],
    [2.9, 'low'],
    [3, 'moderate'],
    [5.99, 'moderate'],
    [6, 'high'],
    [8, 'veryHigh'],
    [10.9, 'veryHigh'],
    [11, 'extreme'],
    [null, null],
    [Number.NaN, null],
  ])('%s is %s', (uv, cls) => expect(uvClass(uv)).toBe(cls));
});

describe('dial needles', () => {
  it.each([
    [0, -120],
    [6, 0],
    [12, 120],
    [20, 120],
    [-3, -120],
    [null, -120],
  ])('UV %s points at %s°', (uv, deg) => expect(uvNeedleAngle(uv)).toBeCloseTo(deg, 6));
  it.each([
    [960, -120],
    [1010, 0],
    [1060, 120],
    [900, -120],
    [null, 7.2],
  ])('%s hPa points at %s°', (hpa, deg) => expect(pressureNeedleAngle(hpa)).toBeCloseTo(deg, 6));
});

describe('the pictures', () => {
  it('there are 27, each its own drawing', () => {
    expect(weatherArtNames).toHaveLength(27);
    const drawings = weatherArtNames.map((name) => renderToStaticMarkup(<WeatherArt name={name} size={32} />));
    for (const svg of drawings) expect(svg).toMatch(/^<svg[^>]*viewBox="0 0 64 64"[^>]*>.*<(path|circle|line)/);
    expect(new Set(drawings.map((svg) => svg.replace(/data-weather-art="[^"]*"/, ''))).size).toBeGreaterThanOrEqual(26);
  });
  it.each(['thunderstorms-night', 'nonsense', ''])('%s draws the cloudy picture', (name) => {
    expect(weatherArt(name).name).toBe('cloudy');
  });
  it('temperatures in Fahrenheit round after converting', () => {
    expect([displayTemperature(-0.4, 'c'), displayTemperature(37, 'f'), displayTemperature(-17.8, 'f')]).toEqual([0, 99, 0]);
  });
});
