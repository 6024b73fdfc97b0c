// @vitest-environment jsdom
// The English dictionary is not part of the page: it comes when a window first shows English.
import { act, render, screen } from '@testing-library/react';
import { vi } from 'vitest';

type Lookup = typeof import('./lookup');
type Provider = typeof import('./I18nProvider');

// A fresh copy of the modules: the shared setup has loaded every language already.
async function freshModules(): Promise<Lookup & Provider> {
  vi.resetModules();
  const lookup = await import('./lookup');
  const provider = await import('./I18nProvider');
  return { ...lookup, ...provider };
}

function Probe({ useI18n }: { useI18n: Provider['useI18n'] }) {
  const { language, t } = useI18n();
  return <span data-testid="probe">{`${language}|${t('common.cancel')}`}</span>;
}

describe('the English dictionary', () => {
  it('is absent until loaded, while Spanish is there from the start', async () => {
    const { dictionaries, languageLoaded, loadLanguage, translate } = await freshModules();
    expect(languageLoaded('es')).toBe(true);
    expect(languageLoaded('en')).toBe(false);
    expect(Object.keys(dictionaries.en)).toHaveLength(0);
    // Until it arrives English texts read as Spanish, never as bare keys.
    expect(translate('en', 'common.cancel')).toBe('Cancelar');
    await loadLanguage('en');
    expect(languageLoaded('en')).toBe(true);
    expect(translate('en', 'common.cancel')).toBe('Cancel');
    expect(Object.keys(dictionaries.en).sort()).toEqual(Object.keys(dictionaries.es).sort());
  });

  it('draws a switch to English once the dictionary has come, without another change', async () => {
    const { I18nProvider, useI18n } = await freshModules();
    const { rerender } = render(
      <I18nProvider language="es">
        <Probe useI18n={useI18n} />
      </I18nProvider>,
    );
    expect(screen.getByTestId('probe').textContent).toBe('es|Cancelar');
    rerender(
      <I18nProvider language="en">
        <Probe useI18n={useI18n} />
      </I18nProvider>,
    );
    await act(async () => {
      await vi.waitFor(() => expect(screen.getByTestId('probe').textContent).toBe('en|Cancel'));
    });
  });
});
