// @vitest-environment jsdom
// A long folder's timeline draws a stretch of cards, the next as its end comes near, and starts
// again from the top for another folder, but not for new mail.
import '../../app/testStoreEnv';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll } from 'vitest';
import { I18nProvider } from '../../i18n';
import { mailboxWith, message } from '../../model/testkit';
import { benchStore } from '../bench/benchStore';
import { ViewStoreContext } from '../port';
import { Timeline } from './Timeline';

// The list's end coming near, told by hand: the observers the timeline made, newest last.
const watchers: { seen(entries: { isIntersecting: boolean }[]): void; watching: Element[] }[] = [];
beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
  (window as unknown as { IntersectionObserver: unknown }).IntersectionObserver = class {
    watching: Element[] = [];
    constructor(public seen: (entries: { isIntersecting: boolean }[]) => void) {
      watchers.push(this);
    }
    observe(target: Element) {
      this.watching.push(target);
    }
    disconnect() {
      this.watching = [];
    }
  };
});
afterEach(cleanup);

const hour = 3_600_000;
const letters = (count: number, from = 0) =>
  Array.from({ length: count }, (_, i) =>
    message(`m-${from + i}`, {
      threadId: `th-${from + i}`,
      subject: `Carta ${from + i}`,
      date: new Date(Date.UTC(2026, 2, 18) - (from + i) * hour).toISOString(),
    }),
  );

function endComesNear() {
  const watcher = watchers.filter((w) => w.watching.length > 0).at(-1);
  expect(watcher?.watching[0]?.hasAttribute('data-timeline-more')).toBe(true);
  act(() => watcher!.seen([{ isIntersecting: true }]));
}

it('draws sixty cards, then sixty more each time the end comes near, to the last', () => {
  const store = benchStore(mailboxWith(letters(150)), { view: 'timeline' });
  const view = render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={store}>
        <Timeline />
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  const cards = () => view.container.querySelectorAll('.tcard').length;
  const more = () => view.container.querySelector('[data-timeline-more]');
  expect(cards()).toBe(60);
  // every day's heading counts all its conversations, drawn or not
  const headings = [...view.container.querySelectorAll('.timeline__count')].map((e) => Number(e.textContent));
  expect(headings.reduce((a, b) => a + b, 0)).toBeGreaterThanOrEqual(60);
  endComesNear();
  expect(cards()).toBe(120);
  // new mail on top keeps what is drawn
  act(() => store.setState({ mailbox: mailboxWith([...letters(2, -2), ...letters(150)]) }));
  expect(cards()).toBe(120);
  endComesNear();
  expect(cards()).toBe(152);
  expect(more()).toBe(null);
  // another folder starts from the top
  act(() => store.setState({ folder: 'archive', mailbox: mailboxWith(letters(150).map((m) => ({ ...m, folder: 'archive' }))) }));
  expect(cards()).toBe(60);
  expect(more()).not.toBe(null);
});
