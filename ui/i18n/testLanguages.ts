// Unit tests draw and look up texts in both languages from the start: English comes in first.
import { loadLanguage } from './lookup';

await loadLanguage('en');
