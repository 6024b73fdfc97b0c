// @vitest-environment jsdom
// The fold of a thread's earlier messages counts them with the right form for one.
import '../../app/testStoreEnv';
import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll } from 'vitest';
import { I18nProvider } from '../../i18n';
import { mailboxWith, message } from '../../model/testkit';
import { benchStore } from '../bench/benchStore';
import { ViewStoreContext } from '../port';
import { Timeline } from './Timeline';

beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});
afterEach(cleanup);

const day = (h: number) => new Date(2026, 2, 18, h).toISOString();

describe('the thread fold', () => {
  it.each([
    ['es', 2, '1 anterior'],
    ['es', 3, '2 anteriores'],
    ['en', 2, '1 earlier'],
  ] as const)('in %s, a thread of %i shows "%s"', (language, size, text) => {
    const thread = Array.from({ length: size }, (_, i) => message(`t-${i}`, { threadId: 'th-1', date: day(8 + i) }));
    const store = benchStore(mailboxWith(thread), { view: 'timeline' });
    const view = render(
      <I18nProvider language={language}>
        <ViewStoreContext.Provider value={store}>
          <Timeline />
        </ViewStoreContext.Provider>
      </I18nProvider>,
    );
    expect(view.container.querySelector('.tcard__fold')?.textContent).toBe(text);
  });
});
