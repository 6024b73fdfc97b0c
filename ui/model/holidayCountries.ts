// The 56 countries whose public holidays the calendar knows, and how a typed country is recognised.
export interface Country {
  code: string;
  es: string;
  en: string;
  aliases?: readonly string[];
}

const c = (code: string, es: string, en: string, ...aliases: string[]): Country => (aliases.length ? { code, es, en, aliases } : { code, es, en });

export const holidayCountries: readonly Country[] = [
  c('AR', 'Argentina', 'Argentina'),
  c('BO', 'Bolivia', 'Bolivia'),
  c('BR', 'Brasil', 'Brazil', 'Brasil'),
  c('CA', 'Canadá', 'Canada', 'Canada'),
  c('CL', 'Chile', 'Chile'),
  c('CO', 'Colombia', 'Colombia'),
  c('CR', 'Costa Rica', 'Costa Rica'),
  c('CU', 'Cuba', 'Cuba'),
  c('DO', 'República Dominicana', 'Dominican Republic'),
  c('EC', 'Ecuador', 'Ecuador'),
  c('SV', 'El Salvador', 'El Salvador'),
  c('GT', 'Guatemala', 'Guatemala'),
  c('HN', 'Honduras', 'Honduras'),
  c('MX', 'México', 'Mexico', 'Mexico'),
  c('NI', 'Nicaragua', 'Nicaragua'),
  c('PA', 'Panamá', 'Panama', 'Panama'),
  c('PY', 'Paraguay', 'Paraguay'),
  c('PE', 'Perú', 'Peru', 'Peru'),
  c('PR', 'Puerto Rico', 'Puerto Rico'),
  c('UY', 'Uruguay', 'Uruguay'),
  c('VE', 'Venezuela', 'Venezuela'),
  c('US', 'Estados Unidos', 'United States', 'EEUU', 'EE. UU.', 'USA', 'United States of America', 'Estados Unidos de América'),
  c('DE', 'Alemania', 'Germany', 'Deutschland'),
  c('AT', 'Austria', 'Austria', 'Österreich'),
  c('BE', 'Bélgica', 'Belgium', 'Belgique', 'België'),
  c('CH', 'Suiza', 'Switzerland', 'Schweiz', 'Suisse'),
  c('ES', 'España', 'Spain', 'Espana'),
  c('FR', 'Francia', 'France'),
  c('IT', 'Italia', 'Italy', 'Italia'),
  c('NL', 'Países Bajos', 'Netherlands', 'Holanda', 'Holland'),
  c('PT', 'Portugal', 'Portugal'),
  c('GB', 'Reino Unido', 'United Kingdom', 'UK', 'Gran Bretaña', 'Great Britain'),
  c('IE', 'Irlanda', 'Ireland'),
  c('DK', 'Dinamarca', 'Denmark'),
  c('FI', 'Finlandia', 'Finland'),
  c('NO', 'Noruega', 'Norway'),
  c('SE', 'Suecia', 'Sweden'),
  c('PL', 'Polonia', 'Poland'),
  c('CZ', 'Chequia', 'Czechia', 'República Checa', 'Czech Republic'),
  c('RO', 'Rumania', 'Romania'),
  c('GR', 'Grecia', 'Greece'),
  c('TR', 'Turquía', 'Türkiye', 'Turkey', 'Turkiye'),
  c('UA', 'Ucrania', 'Ukraine'),
  c('RU', 'Rusia', 'Russia'),
  c('AU', 'Australia', 'Australia'),
  c('NZ', 'Nueva Zelanda', 'New Zealand'),
  c('JP', 'Japón', 'Japan'),
  c('CN', 'China', 'China'),
  c('KR', 'Corea del Sur', 'South Korea'),
  c('IN', 'India', 'India'),
  c('IL', 'Israel', 'Israel'),
  c('ZA', 'Sudáfrica', 'South Africa'),
  c('EG', 'Egipto', 'Egypt'),
  c('MA', 'Marruecos', 'Morocco'),
  c('NG', 'Nigeria', 'Nigeria'),
  c('KE', 'Kenia', 'Kenya'),
];

const byCode = new Map(holidayCountries.map((country) => [country.code, country]));

/** The country of a known code (trimmed, any case), else undefined. */
export function countryOfCode(code: string): Country | undefined {
  return byCode.get(code.trim().toUpperCase());
}

function normalise(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[.\s]+/g, ' ')
    .trim()
    .toLowerCase();
}

// Built on the first look-up, not as the page loads: normalising every name goes through ICU's
// decomposition data, which a start that looks up no country never needs.
let byName: Map<string, Country> | null = null;

function namesIndex(): Map<string, Country> {
  if (byName) return byName;
  byName = new Map();
  for (const country of holidayCountries) {
    for (const name of [country.code, country.es, country.en, ...(country.aliases ?? [])]) {
      const key = normalise(name);
      if (!byName.has(key)) byName.set(key, country);
    }
  }
  return byName;
}

/** The country a free text names: a code, a name in either language or an alias; "Town, Country" finds the country. */
export function findCountry(text: string): Country | undefined {
  const names = namesIndex();
  const found = names.get(normalise(text));
  if (found) return found;
  const comma = text.lastIndexOf(',');
  return comma >= 0 ? names.get(normalise(text.slice(comma + 1))) : undefined;
}

export function countryName(code: string, language: string): string {
  const country = countryOfCode(code);
  if (!country) return code;
  return language === 'es' ? country.es : country.en;
}

export function sortedCountries(language: string): Country[] {
  const collator = new Intl.Collator(language, { sensitivity: 'base' });
  return [...holidayCountries].sort((a, b) => collator.compare(language === 'es' ? a.es : a.en, language === 'es' ? b.es : b.en));
}
