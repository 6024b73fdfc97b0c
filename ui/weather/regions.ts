// The places the forecast can be asked for: one central point per region, English and Spanish names.
// Only part of the country list is filled in so far (see weatherCountries).
export interface WeatherRegion {
  name: string;
  es: string;
  lat: number;
  lon: number;
}

const r = (name: string, es: string, lat: number, lon: number): WeatherRegion => ({ name, es, lat, lon });

export const weatherRegionTable: Readonly<Record<string, readonly WeatherRegion[]>> = {
  AR: [
    r('Buenos Aires City', 'Ciudad de Buenos Aires', -34.6037, -58.3816),
    r('Buenos Aires', 'Buenos Aires', -36.6769, -60.5588),
    r('Catamarca', 'Catamarca', -27.3358, -66.9476),
    r('Chaco', 'Chaco', -26.3864, -60.7658),
    r('Chubut', 'Chubut', -43.7886, -68.5268),
    r('Córdoba', 'Córdoba', -31.3993, -64.2644),
    r('Corrientes', 'Corrientes', -28.7743, -57.8012),
    r('Entre Ríos', 'Entre Ríos', -32.0589, -59.2014),
    r('Formosa', 'Formosa', -24.8949, -59.9324),
    r('Jujuy', 'Jujuy', -23.3161, -65.7595),
    r('La Pampa', 'La Pampa', -37.1316, -65.4466),
    r('La Rioja', 'La Rioja', -29.6857, -67.1817),
    r('Mendoza', 'Mendoza', -34.6299, -68.5832),
    r('Misiones', 'Misiones', -26.8754, -54.6516),
    r('Neuquén', 'Neuquén', -38.6418, -70.1179),
    r('Río Negro', 'Río Negro', -40.4011, -67.2298),
    r('Salta', 'Salta', -24.2991, -64.8144),
    r('San Juan', 'San Juan', -30.8653, -68.8895),
    r('San Luis', 'San Luis', -33.7577, -66.0281),
    r('Santa Cruz', 'Santa Cruz', -48.8155, -69.9558),
    r('Santa Fe', 'Santa Fe', -30.7069, -60.9498),
    r('Santiago del Estero', 'Santiago del Estero', -27.7824, -63.2524),
    r('Tierra del Fuego', 'Tierra del Fuego', -54.328, -67.8214),
    r('Tucumán', 'Tucumán', -26.9478, -65.3648),
  ],
  CR: [
    r('Alajuela', 'Alajuela', 10.0163, -84.2116),
    r('Cartago', 'Cartago', 9.8644, -83.9194),
    r('Guanacaste', 'Guanacaste', 10.6346, -85.4377),
    r('Heredia', 'Heredia', 9.9985, -84.1165),
    r('Limón', 'Limón', 9.9907, -83.036),
    r('Puntarenas', 'Puntarenas', 9.9763, -84.8384),
    r('San José', 'San José', 9.9281, -84.0907),
  ],
  PR: [r('Puerto Rico', 'Puerto Rico', 18.2208, -66.5901)],
  UY: [
    r('Artigas', 'Artigas', -30.4, -56.4667),
    r('Canelones', 'Canelones', -34.5228, -56.2778),
    r('Cerro Largo', 'Cerro Largo', -32.3703, -54.1675),
    r('Colonia', 'Colonia', -34.4626, -57.8398),
    r('Durazno', 'Durazno', -33.3806, -56.5236),
    r('Flores', 'Flores', -33.5389, -56.8886),
    r('Florida', 'Florida', -34.0956, -56.2142),
    r('Lavalleja', 'Lavalleja', -34.3756, -55.2375),
    r('Maldonado', 'Maldonado', -34.9, -54.95),
    r('Montevideo', 'Montevideo', -34.9011, -56.1645),
    r('Paysandú', 'Paysandú', -32.3214, -58.0756),
    r('Río Negro', 'Río Negro', -33.1325, -58.2956),
    r('Rivera', 'Rivera', -30.9053, -55.5508),
    r('Rocha', 'Rocha', -34.4833, -54.3333),
    r('Salto', 'Salto', -31.3833, -57.9667),
    r('San José', 'San José', -34.3375, -56.7136),
    r('Soriano', 'Soriano', -33.2524, -58.0306),
    r('Tacuarembó', 'Tacuarembó', -31.7333, -55.9833),
    r('Treinta y Tres', 'Treinta y Tres', -33.2333, -54.3833),
  ],
  ES: [
    r('Andalusia', 'Andalucía', 37.4634, -4.5756),
    r('Aragon', 'Aragón', 41.5195, -0.6599),
    r('Asturias', 'Asturias', 43.2923, -5.9934),
    r('Balearic Islands', 'Islas Baleares', 39.5712, 2.902),
    r('Basque Country', 'País Vasco', 43.0432, -2.6164),
    r('Canary Islands', 'Canarias', 28.2936, -16.6214),
    r('Cantabria', 'Cantabria', 43.1973, -4.0299),
    r('Castile and León', 'Castilla y León', 41.8357, -4.3976),
    r('Castilla-La Mancha', 'Castilla-La Mancha', 39.5801, -3.0049),
    r('Catalonia', 'Cataluña', 41.8204, 1.8676),
    r('Ceuta', 'Ceuta', 35.8894, -5.3198),
    r('Extremadura', 'Extremadura', 39.1937, -6.1508),
    r('Galicia', 'Galicia', 42.7551, -7.8662),
    r('La Rioja', 'La Rioja', 42.2871, -2.5396),
    r('Madrid', 'Madrid', 40.4168, -3.7038),
    r('Melilla', 'Melilla', 35.2923, -2.9381),
    r('Murcia', 'Murcia', 37.9922, -1.1307),
    r('Navarre', 'Navarra', 42.6954, -1.6761),
    r('Valencian Community', 'Comunidad Valenciana', 39.484, -0.7533),
  ],
};

export function weatherCountries(): string[] {
  return Object.keys(weatherRegionTable).sort();
}

export function weatherRegions(code: string): readonly WeatherRegion[] {
  return weatherRegionTable[code.trim().toUpperCase()] ?? [];
}
