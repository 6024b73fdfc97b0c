// Region names an older table stored in `weatherPlace`, and the region each now stands for, so a
// saved place keeps its forecast instead of falling back to the whole country. Spain's communities go to
// the province of their capital; the divisions of Greece, Denmark and Chile to the one that holds the old point.
export const formerRegionNames: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  ES: {
    Andalusia: 'Seville',
    Aragon: 'Zaragoza',
    'Basque Country': 'Álava',
    'Canary Islands': 'Santa Cruz de Tenerife',
    'Castile and León': 'Valladolid',
    'Castilla-La Mancha': 'Toledo',
    Catalonia: 'Barcelona',
    Extremadura: 'Badajoz',
    Galicia: 'A Coruña',
    'Valencian Community': 'Valencia',
  },
  GR: {
    Attica: 'Central Athens',
    'Central Greece': 'Euboea',
    'Central Macedonia': 'Thessaloniki',
    Crete: 'Heraklion',
    'Eastern Macedonia and Thrace': 'Rhodope',
    Epirus: 'Ioannina',
    'Ionian Islands': 'Corfu',
    'North Aegean': 'Lesbos',
    Peloponnese: 'Arcadia',
    'South Aegean': 'Syros',
    Thessaly: 'Larissa',
    'Western Greece': 'Achaea',
    'Western Macedonia': 'Kozani',
  },
  DK: {
    'Capital Region': 'City of Copenhagen',
    'Central Jutland': 'East Jutland',
    Zealand: 'West and South Zealand',
    'Southern Denmark': 'Funen',
  },
  CL: {
    'Arica and Parinacota': 'Arica',
    Tarapacá: 'Iquique',
    Atacama: 'Copiapó',
    Coquimbo: 'Elqui',
    'Santiago Metropolitan': 'Santiago',
    "O'Higgins": 'Cachapoal',
    Maule: 'Talca',
    Ñuble: 'Diguillín',
    Araucanía: 'Cautín',
    'Los Ríos': 'Valdivia',
    'Los Lagos': 'Llanquihue',
  },
};

/** The current name of a stored region, or the name itself when it never changed. */
export function currentRegionName(code: string, name: string): string {
  return formerRegionNames[code.trim().toUpperCase()]?.[name] ?? name;
}
