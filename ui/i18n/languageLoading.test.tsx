// @vitest-environment jsdom
// English is fetched the first time a window needs it; the setup file loads it for every other
// test, so these take a fresh copy of the lookup with only Spanish in.
import { act, render, screen } from '@testing-library/react';

async function freshI18n() {
  vi.resetModules();
  const lookup = await import('./lookup');
  const provider = await import('./I18nProvider');
  return { ...lookup, ...provider };
}

describe('the English dictionary on demand', () => {
  it('reads Spanish, never a bare key, until English has come; asked twice it comes once', async () => {
    const i18n = await freshI18n();
    expect(i18n.languageLoaded('en')).toBe(false);
    expect(i18n.lookupText('en', 'nav.desk')).toBe('Escritorio');
    expect(i18n.countedText('en', 'mail.trashed', 2)).toBe(i18n.countedText('es', 'mail.trashed', 2));
    const heard = vi.fn();
    i18n.onLanguageLoaded(heard);
    await Promise.all([i18n.loadLanguage('en'), i18n.loadLanguage('en')]);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(i18n.languageLoaded('en')).toBe(true);
    expect(i18n.lookupText('en', 'nav.desk')).toBe('Desk');
    expect(i18n.countedText('en', 'mail.trashed', 2)).toBe('2 messages to the trash');
    expect(i18n.dictionaries.en['nav.desk']).toBe('Desk');
  });

  it('a window switched to English keeps its Spanish texts until the dictionary is in, then redraws', async () => {
    const { I18nProvider, useI18n, languageLoaded } = await freshI18n();
    function Probe() {
      const { language, t } = useI18n();
      return <span data-testid="probe">{`${language}|${t('nav.desk')}`}</span>;
    }
    const view = render(
      <I18nProvider language="es">
        <Probe />
      </I18nProvider>,
    );
    expect(screen.getByTestId('probe').textContent).toBe('es|Escritorio');
    view.rerender(
      <I18nProvider language="en">
        <Probe />
      </I18nProvider>,
    );
    expect(screen.getByTestId('probe').textContent).toBe('es|Escritorio');
    await act(async () => {
      await vi.waitFor(() => expect(languageLoaded('en')).toBe(true));
    });
    expect(screen.getByTestId('probe').textContent).toBe('en|Desk');
  });
});
