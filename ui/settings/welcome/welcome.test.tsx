// @vitest-environment jsdom
import '../../app/testStoreEnv';
import type { ComponentType } from 'react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { navidadPictures } from '../../calendar/icons/builtinPictures';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider, translatorFor } from '../../i18n';
import { mailboxWith } from '../../model/testkit';
import type { Settings } from '../../model/types';
import { tourChapters } from '../../tour/chapters';
import { createTourStore, tourContextOf } from '../../tour/tourStore';
import { testEnv } from '../../store/testEnv';
import { SettingsStoreContext } from '../port';
import { credits, shownLink } from './credits';
import { legalDocuments } from './legalDocuments';
import { writtenDate } from './LegalGroup';
import { WelcomeSection } from './WelcomeSection';
import { InstalledVersion } from '../../updates/InstalledVersion';
import { updateStore } from '../../updates/updateStore';

async function draw(language = 'es', settings: Partial<Settings> = {}, Version?: ComponentType) {
  polyfillDom();
  const base = mailboxWith([]);
  const t = testEnv({ ...base, settings: { ...base.settings, ...settings } });
  await t.mail.getState().init();
  const tour = createTourStore({
    settings: () => t.mail.getState().mailbox?.settings ?? null,
    context: () => tourContextOf(t.mail.getState().mailbox),
    save: (patch) => t.mail.getState().setSettings(patch),
  });
  render(
    <I18nProvider language={language}>
      <SettingsStoreContext.Provider value={t.mail}>
        <WelcomeSection tour={tour} Version={Version} />
      </SettingsStoreContext.Provider>
    </I18nProvider>,
  );
  return { mail: t.mail, tour };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the tutorial group', () => {
  it('lists every chapter in order, marks the seen ones, and opens one even with the tutorial off', async () => {
    const [first, second] = tourChapters;
    const { tour } = await draw('es', { tourEnabled: false, tourDone: [second.id, 'gone'] });
    const lines = [...document.querySelectorAll<HTMLElement>('[data-tour-chapter]')];
    expect(lines.map((l) => l.dataset.tourChapter)).toEqual(tourChapters.map((c) => c.id));
    const seen = lines.filter((l) => l.textContent!.includes('Ya lo viste')).map((l) => l.dataset.tourChapter);
    expect(seen).toEqual([second.id]);
    const title = translatorFor('es')(first.title);
    expect(lines[0].querySelector('.settings-row__hint')!.textContent).toBe(translatorFor('es')(first.hint));
    fireEvent.click(within(lines[0]).getByRole('button', { name: `Ver el tutorial: ${title}` }));
    expect(tour.getState().state).toEqual({ chapter: first.id, index: 0 });
  });

  it('starts over: switched on, nothing seen, at the first step of the first chapter', async () => {
    const { mail, tour } = await draw('es', { tourEnabled: false, tourDone: tourChapters.map((c) => c.id) });
    fireEvent.click(screen.getByRole('button', { name: 'Reiniciar el tutorial' }));
    expect(mail.getState().mailbox!.settings).toMatchObject({ tourEnabled: true, tourDone: [] });
    expect(tour.getState().state).toEqual({ chapter: tourChapters[0].id, index: 0 });
    expect(document.body.textContent).not.toContain('Ya lo viste');
  });
});

describe('the about group', () => {
  it('shows the version the shell reports, not the one the page was built with', async () => {
    const before = updateStore.getState().currentVersion;
    updateStore.setState({ currentVersion: '7.3.1' });
    try {
      await draw('es', {}, InstalledVersion);
      expect(document.querySelector('.settings-about')!.textContent).toContain('v7.3.1');
      act(() => updateStore.setState({ currentVersion: '7.3.2' }));
      expect(document.querySelector('.settings-about')!.textContent).toContain('v7.3.2');
    } finally {
      updateStore.setState({ currentVersion: before });
    }
  });
});

describe('the legal documents', () => {
  it.each([
    ['es', 'privacy'],
    ['es', 'terms'],
    ['en', 'privacy'],
    ['en', 'terms'],
  ] as const)('%s %s has a title, a real revision date, an introduction and eight filled sections', (language, id) => {
    const doc = legalDocuments(language)[id];
    expect(doc.title.trim()).not.toBe('');
    expect(doc.updated).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(Number.isNaN(Date.parse(doc.updated))).toBe(false);
    expect(doc.intro.trim()).not.toBe('');
    expect(doc.sections).toHaveLength(8);
    for (const section of doc.sections) {
      expect(section.heading.trim()).not.toBe('');
      expect(section.body.length).toBeGreaterThan(0);
      expect(section.body.every((p) => p.trim().length > 0)).toBe(true);
    }
  });

  it.each([
    ['es', '2026-12-15', '15 de diciembre de 2026'],
    ['en', '2026-12-15', '15 December 2026'],
    ['es', '2027-01-01', '1 de enero de 2027'],
  ])('writes %s dates out: %s is %s', (language, day, expected) => {
    expect(writtenDate(day, language)).toBe(expected);
  });

  it.each([
    ['es', 'Política de privacidad', 'Qué datos se guardan y dónde', 'Actualizado el 15 de diciembre de 2026', 'Leer'],
    ['en', 'Terms of service', 'The terms of use', 'Updated on 15 December 2026', 'Read'],
  ])('in %s opens %s in a dialog with its date, introduction and sections, and closes it', async (language, title, hint, updated, read) => {
    await draw(language);
    const group = screen.getByRole('region', { name: language === 'es' ? 'Aviso legal' : 'Legal' });
    expect(group.textContent).toContain(title);
    expect(group.textContent).toContain(hint);
    fireEvent.click(within(group).getByRole('button', { name: `${read}: ${title}` }));
    const dialog = screen.getByRole('dialog', { name: title });
    expect(dialog.querySelector('.org-modal__hint')!.textContent).toBe(updated);
    const doc = Object.values(legalDocuments(language)).find((d) => d.title === title)!;
    const body = dialog.querySelector('.legal-dialog__body') as HTMLElement;
    expect(body.querySelector('p')!.textContent).toBe(doc.intro);
    expect([...body.querySelectorAll('h4')].map((h) => h.textContent)).toEqual(doc.sections.map((s) => s.heading));
    expect(body.querySelectorAll('section p').length).toBe(doc.sections.reduce((n, s) => n + s.body.length, 0));
    act(() => {
      fireEvent.keyDown(dialog, { key: 'Escape' });
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the credits', () => {
  it('credits each of the five shipped drawings once, with a web link', () => {
    expect(credits.map((c) => c.picture).sort()).toEqual(Object.keys(navidadPictures).sort());
    for (const c of credits) expect(c.url).toMatch(/^https:\/\/[^/\s]+/);
  });

  it.each([
    ['https://pelmora.app', 'pelmora.app'],
    ['http://example.org/a/b', 'example.org/a/b'],
    ['pelmora.app', 'pelmora.app'],
  ])('shows %s as %s', (url, shown) => {
    expect(shownLink(url)).toBe(shown);
  });

  it('lists title, author and link, and opens the link outside the page', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await draw('es');
    const group = screen.getByRole('region', { name: 'Créditos' });
    const rows = group.querySelectorAll('.settings-row');
    expect(rows).toHaveLength(5);
    expect(rows[0].querySelector('.settings-row__label')!.textContent).toBe('Gato navideño');
    expect(rows[0].querySelector('.settings-row__hint')!.textContent).toBe('Hecho por Pelmora');
    const link = within(rows[0] as HTMLElement).getByRole('link', { name: 'pelmora.app' });
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    act(() => {
      link.dispatchEvent(click);
    });
    expect(click.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith('https://pelmora.app', '_blank', 'noopener,noreferrer');
  });
});
