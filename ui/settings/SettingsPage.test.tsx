// @vitest-environment jsdom
import { vi } from 'vitest';
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider, translatorFor } from '../i18n';
import { account, mailboxWith, message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { testEnv } from '../store/testEnv';
import { toastLog } from '../store/port';
import { ViewStoreContext } from '../views/port';
import { OrganiseStoreContext } from '../organise/port';
import { ComposeStoreContext } from '../compose/port';
import { SettingsStoreContext } from './port';
import { memoryPinLock, PinLockContext, type PinLockApi } from './privacy/pinLock';
import { openSection, sectionIds, settingsSections } from './sectionTable';
import { SettingsPage } from './SettingsPage';

async function draw(mailbox: Mailbox, over: { section?: string; lock?: PinLockApi; language?: string } = {}) {
  polyfillDom();
  const t = testEnv(mailbox);
  await t.mail.getState().init();
  t.mail.setState({ page: 'settings', settingsSection: over.section ?? 'accounts' });
  const lock = over.lock ?? memoryPinLock();
  render(
    <I18nProvider language={over.language ?? 'es'}>
      <ViewStoreContext.Provider value={t.mail}>
        <SettingsStoreContext.Provider value={t.mail}>
          <OrganiseStoreContext.Provider value={t.mail}>
            <ComposeStoreContext.Provider value={t.mail}>
              <PinLockContext.Provider value={lock}>
                <SettingsPage />
              </PinLockContext.Provider>
            </ComposeStoreContext.Provider>
          </OrganiseStoreContext.Provider>
        </SettingsStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  return { mail: t.mail, lock };
}

const heading = () => document.querySelector('.settings-section__title')!.textContent;
const button = (name: string | RegExp, root: HTMLElement = document.body) => within(root).getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => {
  toastLog.length = 0;
});
afterEach(cleanup);

describe('the section table', () => {
  const t = translatorFor('es');
  const input = (mailbox: Mailbox | null, over = {}) => ({ mailbox, accountId: '', theme: 'dark' as const, pinSet: false, ...over });
  const summary = (id: string, mailbox: Mailbox | null, over = {}) => settingsSections(input(mailbox, over), t).find((s) => s.id === id)!.summary;

  it('lists the twelve sections in their groups, in order', () => {
    const sections = settingsSections(input(null), t);
    expect(sections.map((s) => s.id)).toEqual([...sectionIds]);
    expect(sections.map((s) => s.group).join(',')).toBe('desk,desk,desk,desk,desk,desk,mail,mail,mail,mail,app,app');
  });

  it.each([
    ['accounts', '0 buzones · Todas', mailboxWith([], { accounts: [] }), {}],
    ['accounts', '1 buzón · Casa', mailboxWith([], { accounts: [account('acc-1', { name: 'Casa' })] }), { accountId: 'acc-1' }],
    ['appearance', 'Daylight · Normal · Español', mailboxWith([]), { theme: 'light' }],
    ['colors', 'Sin cambios', mailboxWith([]), {}],
    ['privacy', 'Con PIN', mailboxWith([]), { pinSet: true }],
    ['welcome', 'v1.1.22', null, {}],
  ])('%s reads %j', (id, expected, mailbox, over) => {
    expect(summary(id, mailbox as Mailbox, over)).toBe(expected);
  });

  it('summarises envelopes, inbox and colours from the settings', () => {
    const box = mailboxWith([]);
    const with_ = (patch: Partial<Mailbox['settings']>) => ({ ...box, settings: { ...box.settings, ...patch } });
    expect(summary('envelopes', with_({ envelopeSize: 'lg', envelopePaper: 'kraft' }))).toBe('Grande · Madera');
    expect(summary('envelopes', with_({ envelopeAging: true, envelopeAgingDays: 30 }))).toBe('Envejecen · 30 días');
    expect(summary('inbox', with_({ trashAutoPurgeDays: 7 }))).toBe('Papelera · 1 semana');
    expect(summary('inbox', with_({ trashAutoPurgeDays: 0 }))).toBe('Papelera · Nunca');
    // A malformed colour still counts as an entry a reset clears.
    expect(summary('colors', with_({ palette: { chrome: ['#ab', null], house: { wax: '#123456' } } }))).toBe('2 colores cambiados');
  });

  it('falls back to the first section for an unknown id', () => {
    const sections = settingsSections(input(null), t);
    expect(openSection(sections, 'nope').id).toBe('welcome');
    expect(openSection(sections, 'privacy').id).toBe('privacy');
  });
});

describe('SettingsPage', () => {
  it('opens each section from its link and marks it as the current page', async () => {
    const { mail } = await draw(mailboxWith([]));
    const nav = document.querySelector('[data-settings-nav]') as HTMLElement;
    expect(nav.querySelectorAll('[data-settings-section]').length).toBe(12);
    fireEvent.click(nav.querySelector('[data-settings-section="organization"]')!);
    expect(mail.getState().settingsSection).toBe('organization');
    expect(heading()).toBe('Organización');
    expect(nav.querySelector('[aria-current="page"]')!.getAttribute('data-settings-section')).toBe('organization');
    expect(nav.querySelector('[data-settings-section="privacy"]')!.getAttribute('title')).toBe('Privacidad · Sin PIN');
  });

  it('shows the welcome section for an unknown section id', async () => {
    await draw(mailboxWith([]), { section: 'gone' });
    expect(heading()).toBe('Bienvenido');
    expect(document.querySelector('[data-welcome-card]')).toBeTruthy();
  });

  it('shows the calendar section with its places', async () => {
    await draw(mailboxWith([]), { section: 'calendar' });
    expect(heading()).toBe('Calendario');
    expect(document.querySelector('[data-calendar-country]')).toBeTruthy();
  });

  it.each(sectionIds.map((id) => [id]))('titles the %s section once', async (id) => {
    await draw(mailboxWith([]), { section: id });
    const title = heading();
    const headings = [...document.querySelectorAll('h1, h2, h3')].filter((h) => h.closest('[data-section-view]') && h.textContent === title);
    expect(headings.length).toBe(1);
  });

  it('speaks English when the language is English', async () => {
    await draw(mailboxWith([]), { section: 'colors', language: 'en' });
    expect(heading()).toBe('Colours');
  });
});

describe('privacy: the PIN dialogs', () => {
  const setDialog = () => screen.getByRole('dialog', { name: 'Poner un PIN' });
  const typeIn = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  const valueOf = (label: string) => (screen.getByLabelText(label) as HTMLInputElement).value;

  it('keeps only digits, at most eight, and saves two equal PINs of four or more', async () => {
    const { lock } = await draw(mailboxWith([]), { section: 'privacy' });
    fireEvent.click(button('Poner un PIN'));
    typeIn('PIN nuevo', '12a3b4567890');
    expect(valueOf('PIN nuevo')).toBe('12345678');
    const save = () => button('Guardar', setDialog());
    typeIn('PIN nuevo', '123');
    typeIn('Repetí el PIN', '123');
    expect(save().disabled).toBe(true);
    typeIn('PIN nuevo', '0123');
    typeIn('Repetí el PIN', '0124');
    expect(save().disabled).toBe(true);
    typeIn('Repetí el PIN', '0123');
    expect(save().disabled).toBe(false);
    await act(async () => fireEvent.click(save()));
    expect(lock.getState().pinSet).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('[data-lock-state]')!.textContent).toBe('Con PIN');
  });

  it('asks for the current PIN to change it and keeps the dialog on a wrong one', async () => {
    const { lock } = await draw(mailboxWith([]), { section: 'privacy', lock: memoryPinLock('4321') });
    fireEvent.click(button('Poner un PIN'));
    typeIn('PIN actual', '9999');
    typeIn('PIN nuevo', '5555');
    typeIn('Repetí el PIN', '5555');
    await act(async () => fireEvent.click(button('Guardar', setDialog())));
    expect(screen.getByRole('alert').textContent).toBe('Ese no es el PIN actual');
    expect(await lock.getState().checkPin('4321')).toBe(true);
    typeIn('PIN actual', '4321');
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => fireEvent.click(button('Guardar', setDialog())));
    expect(await lock.getState().checkPin('5555')).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('removes the PIN only with the right one', async () => {
    const { lock } = await draw(mailboxWith([]), { section: 'privacy', lock: memoryPinLock('4321') });
    fireEvent.click(button('Quitar el PIN'));
    const dialog = screen.getByRole('dialog', { name: 'Quitar el PIN' });
    typeIn('PIN actual', '432');
    expect(button('Quitar el PIN', dialog).disabled).toBe(true);
    typeIn('PIN actual', '1111');
    await act(async () => fireEvent.click(button('Quitar el PIN', dialog)));
    expect(within(dialog).getByRole('alert').textContent).toBe('Ese no es el PIN actual');
    expect(lock.getState().pinSet).toBe(true);
    typeIn('PIN actual', '4321');
    await act(async () => fireEvent.click(button('Quitar el PIN', dialog)));
    expect(lock.getState().pinSet).toBe(false);
    expect(toastLog.at(-1)?.title).toBe('Bloqueo desactivado');
  });
});

describe('colours', () => {
  it('stores a factory-equal pick as an override without marking the swatch, and resets it', async () => {
    const { mail } = await draw(mailboxWith([]), { section: 'colors' });
    const house = document.querySelector('[data-palette-group="house"]')!;
    const wax = house.querySelectorAll('input[type="color"]')[0] as HTMLInputElement;
    fireEvent.change(wax, { target: { value: '#102030' } });
    expect(house.querySelectorAll('[data-changed]').length).toBe(1);
    fireEvent.change(wax, { target: { value: '#c7362f' } });
    expect(mail.getState().mailbox!.settings.palette).toEqual({ house: { wax: '#c7362f' } });
    expect(house.querySelector('[data-changed]')).toBeNull();
    expect(button('Restablecer todos').disabled).toBe(false);
    fireEvent.change(house.querySelectorAll('input[type="color"]')[1], { target: { value: '#000000' } });
    expect(house.querySelectorAll('[data-changed]').length).toBe(1);
    fireEvent.click(button('Restablecer todos'));
    expect(mail.getState().mailbox!.settings.palette).toBeUndefined();
  });

  it.each([
    ['es', 1, '1 color cambiado'],
    ['es', 2, '2 colores cambiados'],
    ['en', 1, '1 colour changed'],
    ['en', 2, '2 colours changed'],
  ])('in %s, counts %i changed colours under reset-all as %j', async (language, n, text) => {
    const base = mailboxWith([]);
    const chrome = Array.from({ length: n }, () => '#102030');
    await draw({ ...base, settings: { ...base.settings, palette: { chrome } } }, { section: 'colors', language });
    const hints = [...document.querySelectorAll('[data-section-view] *')].filter((e) => e.childElementCount === 0 && e.textContent === text);
    expect(hints.length).toBeGreaterThan(0);
  });

  it('keeps a group reset disabled when its only entry is malformed, while reset-all clears it', async () => {
    const base = mailboxWith([]);
    const { mail } = await draw({ ...base, settings: { ...base.settings, palette: { chrome: ['#ab'] } } }, { section: 'colors' });
    const frame = screen.getByRole('region', { name: 'Marco de la ventana' });
    expect(button('Volver al de fábrica', frame).disabled).toBe(true);
    fireEvent.click(button('Restablecer todos'));
    expect(mail.getState().mailbox!.settings.palette).toBeUndefined();
  });
});

describe('appearance', () => {
  it('sets the density through its own action, and the desk setting follows', async () => {
    const { mail } = await draw(mailboxWith([]), { section: 'appearance' });
    const setDensity = vi.spyOn(mail.getState(), 'setDensity');
    const density = screen.getByRole('tablist', { name: 'Densidad' });
    fireEvent.click(within(density).getByRole('tab', { name: 'Compacta' }));
    expect(setDensity).toHaveBeenCalledWith('compacta');
    expect(mail.getState().mailbox!.settings.density).toBe('compacta');
    fireEvent.click(within(density).getByRole('tab', { name: 'Cómoda' }));
    expect(mail.getState().mailbox!.settings.density).toBe('comoda');
  });
});

describe('a new trash period', () => {
  it('purges what is older at once and keeps mail without a trashing time', async () => {
    const now = Date.now();
    const days = (n: number) => new Date(now - n * 86_400_000).toISOString();
    const { mail } = await draw(
      mailboxWith([
        message('old', { folder: 'trash', trashedAt: days(10) }),
        message('fresh', { folder: 'trash', trashedAt: days(2) }),
        message('untimed', { folder: 'trash' }),
      ]),
      { section: 'envelopes' },
    );
    act(() => mail.getState().setSettings({ trashAutoPurgeDays: 7 }));
    await waitFor(() => expect(mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['fresh', 'untimed']));
    expect(toastLog.at(-1)?.title).toBe('La papelera se vació sola');
  });
});
