import { createContext, useContext, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { languageLoaded, languageOf, loadLanguage, onLanguageLoaded, translate, type Fill, type Language } from './lookup';

export type Translate = (key: string, values?: Fill) => string;
export interface I18n {
  language: Language;
  t: Translate;
}

const I18nContext = createContext<I18n | null>(null);

const translators: Partial<Record<Language, Translate>> = {};

/** One lookup function per language, so views that depend on `t` redraw only when it changes. */
export function translatorFor(language: Language): Translate {
  return (translators[language] ??= (key, values) => translate(language, key, values));
}

/** Whether the language's dictionary is in; asks for it when it is not. */
export function useLanguageReady(language: Language): boolean {
  const loaded = () => languageLoaded(language);
  const ready = useSyncExternalStore(onLanguageLoaded, loaded, loaded);
  useEffect(() => {
    if (!ready) void loadLanguage(language);
  }, [ready, language]);
  return ready;
}

export function I18nProvider({ language, children }: { language: string; children: ReactNode }) {
  const wanted = languageOf(language);
  // A newly chosen language shows once its dictionary has come; Spanish, always in, until then.
  const lang = useLanguageReady(wanted) ? wanted : 'es';
  const value = useMemo<I18n>(() => ({ language: lang, t: translatorFor(lang) }), [lang]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18n {
  const value = useContext(I18nContext);
  if (!value) throw new Error('useI18n debe usarse dentro de I18nProvider');
  return value;
}
