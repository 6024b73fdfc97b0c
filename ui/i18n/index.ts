export * from './lookup';
export * from './dates';
export * from './text';
export { I18nProvider, useI18n, useLanguageReady, translatorFor, type I18n, type Translate } from './I18nProvider';
