export * from './forecast';
export * from './place';
export * from './regions';
export * from './weatherStore';
export { useForecast } from './useForecast';
export { WeatherChip } from './WeatherChip';
export * from './dials';
export { WeatherArt, weatherArt, weatherArtNames } from './WeatherArt';
