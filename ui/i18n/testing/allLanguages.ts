// Tests read every dictionary as the page has it once a language was switched to.
import { languages, loadLanguage } from '../lookup';

await Promise.all(languages.map((language) => loadLanguage(language)));
