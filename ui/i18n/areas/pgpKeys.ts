// The PGP keys section's texts live beside the section.
import { pgpKeysTexts } from '../../data/pgpKeysTexts';

export const es: Readonly<Record<string, string>> = pgpKeysTexts.es;
export const en: Readonly<Record<string, string>> = pgpKeysTexts.en;
