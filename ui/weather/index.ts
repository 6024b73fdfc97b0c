export * from './forecast';
export * from './place';
export * from './regions';
export { currentRegionName } from './regions/formerNames';
export * from './weatherStore';
export { useForecast } from './useForecast';
export { WeatherChip } from './WeatherChip';
export * from './dials';
export { WeatherArt, weatherArt, weatherArtNames } from './WeatherArt';
