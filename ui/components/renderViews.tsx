// Component tests: a view drawn with the dictionaries and a small store, in jsdom.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nProvider } from '../i18n';
import type { Mailbox } from '../model/types';
import { benchStore } from '../views/bench/benchStore';
import { ViewStoreContext, type ViewState } from '../views/port';

/** What jsdom lacks and the menu, popover and dialog primitives use. */
export function polyfillDom(): void {
  const g = globalThis as Record<string, unknown>;
  g.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  window.matchMedia ??= ((query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} })) as never;
  Element.prototype.scrollIntoView ??= function scrollIntoView() {};
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
}

export function renderViews(ui: ReactElement, mailbox: Mailbox, over: Partial<ViewState> = {}, language = 'es') {
  polyfillDom();
  const store = benchStore(mailbox, over);
  const view = render(
    <I18nProvider language={language}>
      <ViewStoreContext.Provider value={store}>{ui}</ViewStoreContext.Provider>
    </I18nProvider>,
  );
  return { ...view, store };
}
