import '../app/testStoreEnv';
import { createTourStore, type TourSettings } from './tourStore';

function setup(settings: TourSettings, accounts = 1) {
  const saved: Record<string, unknown>[] = [];
  let current = { ...settings };
  const store = createTourStore({
    settings: () => current,
    context: () => ({ accounts }),
    save: (patch) => {
      saved.push(patch);
      current = { ...current, ...patch };
    },
  });
  return { s: () => store.getState(), saved, settings: () => current };
}

describe('the tour store', () => {
  it('opens at the first pending chapter only while enabled', () => {
    const on = setup({ tourDone: ['accounts'] });
    on.s().open();
    expect(on.s().state).toEqual({ chapter: 'mail', index: 0 });
    const off = setup({ tourEnabled: false });
    off.s().open();
    expect(off.s().state).toBeNull();
    off.s().open('calendar');
    expect(off.s().state).toEqual({ chapter: 'calendar', index: 0 });
  });

  it('opens nothing when every chapter is done', () => {
    const all = setup({ tourDone: ['accounts', 'mail', 'contacts', 'calendar', 'writing', 'notifications', 'import', 'settings'] });
    all.s().open();
    expect(all.s().state).toBeNull();
  });

  it('stores a finished chapter, normalised, and nothing on skip', () => {
    const t = setup({ tourDone: 'broken' });
    t.s().open('import');
    t.s().next();
    t.s().close();
    expect(t.saved).toEqual([]);
    t.s().open('import');
    t.s().next();
    t.s().next();
    expect(t.saved).toEqual([{ tourDone: ['import'] }]);
    expect(t.s().state).toEqual({ chapter: 'accounts', index: 0 });
  });

  it('turns itself off with every chapter done, and restarts from the first', () => {
    const t = setup({});
    t.s().open();
    t.s().omit();
    expect(t.s().state).toBeNull();
    expect(t.settings()).toMatchObject({
      tourEnabled: false,
      tourDone: ['accounts', 'mail', 'contacts', 'calendar', 'writing', 'notifications', 'import', 'settings'],
    });
    t.s().restart();
    expect(t.settings()).toMatchObject({ tourEnabled: true, tourDone: [] });
    expect(t.s().state).toEqual({ chapter: 'accounts', index: 0 });
  });
});

describe('the start-up offer', () => {
  it('is made once per window, however often the host asks', () => {
    const t = setup({});
    t.s().offerAtStart(true);
    expect(t.s().state).toEqual({ chapter: 'accounts', index: 0 });
    t.s().close();
    // The host comes back after the lock screen: no second offer.
    t.s().offerAtStart(true);
    expect(t.s().state).toBeNull();
    const waiting = setup({});
    waiting.s().offerAtStart(false);
    waiting.s().offerAtStart(true);
    expect(waiting.s().state).toBeNull();
  });

  it('with one account, finishing the first chapter at its fourth step stores it', () => {
    const t = setup({});
    t.s().open();
    for (let i = 0; i < 4; i++) t.s().next();
    expect(t.saved).toEqual([{ tourDone: ['accounts'] }]);
    expect(t.s().state).toEqual({ chapter: 'mail', index: 0 });
  });
});

describe('steps that never show', () => {
  it('end the tour instead of handing it between two chapters whose last steps are missing', () => {
    const t = setup({ tourDone: ['accounts', 'mail', 'calendar', 'writing', 'notifications', 'settings'] });
    t.s().open();
    expect(t.s().state).toEqual({ chapter: 'contacts', index: 0 });
    const seen: string[] = [];
    for (let i = 0; i < 20 && t.s().state; i++) {
      seen.push(`${t.s().state!.chapter}.${t.s().state!.index}`);
      t.s().unavailable();
    }
    expect(seen).toEqual(['contacts.0', 'contacts.1', 'contacts.2', 'import.0', 'import.1']);
    expect(t.s().state).toBeNull();
    expect(t.saved).toEqual([]);
  });
});
