import { renderToString } from 'react-dom/server';
import { I18nProvider, translatorFor, useI18n } from './I18nProvider';

function Probe() {
  const { language, t } = useI18n();
  return <span>{`${language}|${t('common.cancel')}|${t('sync.progress', { done: 3, total: 12 })}|${t('no.such.key')}`}</span>;
}

describe('I18nProvider', () => {
  it('gives the views the language and its lookup', () => {
    expect(
      renderToString(
        <I18nProvider language="en">
          <Probe />
        </I18nProvider>,
      ),
    ).toContain('en|Cancel|3 of 12 folders|no.such.key');
    expect(
      renderToString(
        <I18nProvider language="es">
          <Probe />
        </I18nProvider>,
      ),
    ).toContain('es|Cancelar|3 de 12 carpetas|no.such.key');
  });

  it('keeps one lookup function per language', () => {
    expect(translatorFor('es')).toBe(translatorFor('es'));
    expect(translatorFor('es')).not.toBe(translatorFor('en'));
  });

  it('refuses to run outside a provider', () => {
    expect(() => renderToString(<Probe />)).toThrow('useI18n debe usarse dentro de I18nProvider');
  });
});
