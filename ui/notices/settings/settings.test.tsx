// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider } from '../../i18n';
import { mailboxWith } from '../../model/testkit';
import type { Settings } from '../../model/types';
import { SettingsStoreContext, type SettingsState, type SettingsStoreApi } from '../../settings/port';
import type { Notice } from '../notice';
import type { Presence } from '../policy';
import { InboxSection } from './InboxSection';
import { NotificationsSection, type NotificationDeps } from './NotificationsSection';

function settingsStore(over: Partial<Settings> = {}) {
  const mailbox = mailboxWith([]);
  return createStore<SettingsState>()((set, get) => ({
    mailbox: { ...mailbox, settings: { ...mailbox.settings, ...over } },
    accountId: '',
    settingsSection: 'notifications',
    addAccountRequest: 0,
    setSettingsSection: (settingsSection) => set({ settingsSection }),
    setSettings: (patch) => set({ mailbox: { ...get().mailbox!, settings: { ...get().mailbox!.settings, ...patch } } }),
    setDensity: (density) => get().setSettings({ density }),
    setAccount: () => undefined,
    addAccount: async () => ({ ok: true, persisted: true }),
    updateAccount: async () => ({ ok: true, persisted: true }),
    removeAccount: async () => ({ ok: true, removed: { messages: 0, events: 0, signatures: 0, boxes: 0 }, credentialForgotten: false }),
    checkAccount: async () => [],
    probeAccount: async () => null,
    importMail: async () => null,
    restoreBackup: async () => ({ messages: 0, accounts: 0, cached: 0 }),
    reset: async () => undefined,
    setPage: () => undefined,
  }));
}

function deps(over: Partial<NotificationDeps> = {}) {
  const routed: Notice[] = [];
  const inApp: [Notice, number][] = [];
  const toasts: string[] = [];
  let presence: ((p: Presence) => void) | null = null;
  const d: NotificationDeps = {
    desktop: () => true,
    ensurePermission: async () => true,
    route: async (n) => (routed.push(n), 'desktop'),
    pushInApp: (n, limit) => void inApp.push([n, limit]),
    unlockAudio: vi.fn(),
    play: vi.fn(),
    poll: vi.fn((cb) => {
      presence = cb;
      return () => {
        presence = null;
      };
    }),
    toast: (_tone, title, description) => void toasts.push(`${title} / ${description}`),
    now: () => 1_000,
    ...over,
  };
  return { d, routed, inApp, toasts, present: (p: Presence) => act(() => presence?.(p)), polling: () => presence !== null };
}

function draw(store: SettingsStoreApi, d: NotificationDeps) {
  return render(
    <I18nProvider language="es">
      <SettingsStoreContext.Provider value={store}>
        <NotificationsSection deps={d} />
      </SettingsStoreContext.Provider>
    </I18nProvider>,
  );
}

const sample = () => document.querySelector<HTMLElement>('[data-testid="notify-sample"] .notice-card')!;
const flush = () => act(async () => void (await Promise.resolve()));

beforeEach(() => polyfillDom());
afterEach(() => cleanup());

describe('the notifications section', () => {
  it('keeps the switch off and says why when the system refuses permission', async () => {
    const store = settingsStore({ notifyArrivals: false });
    const t = deps({ ensurePermission: async () => false });
    draw(store, t.d);
    fireEvent.click(screen.getByRole('switch', { name: 'Avisarme cuando llegue correo' }));
    await flush();
    expect(store.getState().mailbox!.settings.notifyArrivals).toBe(false);
    expect(t.toasts).toEqual(['El sistema no permite los avisos / Habilitalos en los ajustes del sistema']);
    expect(t.d.unlockAudio).toHaveBeenCalled();
  });

  it('turns notices on when permission is granted', async () => {
    const store = settingsStore({ notifyArrivals: false });
    draw(store, deps().d);
    fireEvent.click(screen.getByRole('switch', { name: 'Avisarme cuando llegue correo' }));
    await flush();
    expect(store.getState().mailbox!.settings.notifyArrivals).toBe(true);
  });

  it('follows style, paper, wax, size and preview in the sample at once', () => {
    const store = settingsStore({ notifyStyle: 'system', notifyPaper: 'crema', notifyWax: '', notifyScale: 'md' });
    draw(store, deps().d);
    expect(sample().dataset.noticeStyle).toBe('system');
    fireEvent.click(screen.getByRole('button', { name: /Estampa/ }));
    expect(sample().dataset.noticeStyle).toBe('stamp');
    expect(sample().style.width).toBe('400px');
    fireEvent.change(screen.getByTestId('notify-scale'), { target: { value: 'lg' } });
    expect(sample().style.width).toBe('460px');
    fireEvent.click(screen.getByRole('button', { name: 'kraft' }));
    expect(sample().dataset.paper).toBe('kraft');
    expect(sample().style.getPropertyValue('--notice-paper')).toBe('var(--paper-kraft)');
    fireEvent.click(screen.getByRole('button', { name: 'Aviador' }));
    expect(sample().style.getPropertyValue('--notice-wax')).toBe('var(--airmail)');
    fireEvent.change(screen.getByTestId('notify-wax-custom'), { target: { value: '#123456' } });
    expect(sample().style.getPropertyValue('--notice-wax')).toBe('#123456');
    expect(sample().querySelector('.notice-card__preview')).not.toBeNull();
    fireEvent.click(screen.getByRole('switch', { name: 'Mostrar el anticipo' }));
    expect(sample().querySelector('.notice-card__preview')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Sobre/ }));
    expect(document.querySelector<HTMLElement>('[data-testid="notify-sample"]')!.style.paddingTop).toBe('72px');
  });

  it('opens the colour picker at the house wax when the stored wax is no colour, shows the mailbox colour and volume only when they matter', () => {
    const store = settingsStore({ notifyWax: 'brass', notifyStyle: 'stamp', notifySound: 'off' });
    draw(store, deps().d);
    expect((screen.getByTestId('notify-wax-custom') as HTMLInputElement).value).toBe('#c7362f');
    expect(screen.queryByTestId('notify-mailbox')).toBeNull();
    expect(screen.queryByTestId('notify-volume')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Buzón/ }));
    fireEvent.change(screen.getByTestId('notify-sound'), { target: { value: 'chime' } });
    expect(screen.getByTestId('notify-mailbox')).toBeTruthy();
    expect(screen.getByTestId('notify-volume')).toBeTruthy();
  });

  it('tries a notice: routed in the desktop, the failure said in a toast', async () => {
    const store = settingsStore({ notifyArrivals: false });
    const t = deps({ route: async () => 'failed' });
    draw(store, t.d);
    fireEvent.click(screen.getByTestId('notify-test'));
    await flush();
    expect(store.getState().mailbox!.settings.notifyArrivals).toBe(true);
    expect(t.toasts).toEqual(['El aviso no salió / Revisá los permisos del sistema']);
  });

  it('outside the desktop puts the sample on the in-app stack and asks afterwards', async () => {
    const store = settingsStore({ notifyArrivals: false, notifyStack: 1 });
    const t = deps({ desktop: () => false, ensurePermission: async () => false });
    draw(store, t.d);
    fireEvent.click(screen.getByTestId('notify-test'));
    await flush();
    expect(t.inApp.map(([n, limit]) => [n.content.kind, n.content.subject, n.content.key.startsWith('test-1000-'), limit])).toEqual([
      ['summary', 'Revisión del sprint', true, 3],
    ]);
    expect(store.getState().mailbox!.settings.notifyArrivals).toBe(false);
    expect(t.toasts).toHaveLength(1);
  });

  it('routes the calendar test as an event reminder due now', async () => {
    const t = deps();
    draw(settingsStore(), t.d);
    fireEvent.click(screen.getByTestId('calendar-test'));
    await flush();
    expect(t.routed[0].content).toMatchObject({
      kind: 'event',
      eventId: 'ev-test',
      subject: 'Revisión del sprint',
      eventPlace: 'Sala grande',
      when: 'en 10 minutos',
    });
  });

  it('reads the presence only while notices and quiet-in-full-screen are both on', () => {
    const store = settingsStore({ notifyArrivals: true, notifyQuietFullscreen: true });
    const t = deps();
    draw(store, t.d);
    const row = () => screen.getByTestId('notify-presence');
    expect(row().textContent).toBe('Ahora: no se puede saber en este sistema');
    t.present({ state: 'fullscreen', app: 'mpv', source: 'windows' });
    expect(row().textContent).toBe('Ahora: pantalla completa · mpv');
    expect(row().dataset.quiet).toBe('true');
    fireEvent.click(screen.getByRole('switch', { name: 'Callarse en pantalla completa' }));
    expect(t.polling()).toBe(false);
    expect(row().textContent).toBe('Ahora: no se puede saber en este sistema');
  });
});

describe('the inbox section', () => {
  it('sends the user to the notifications and keeps its three settings', () => {
    const store = settingsStore({ showTracking: true, workWeekOnly: false, trashAutoPurgeDays: 0 });
    store.getState().setSettingsSection('inbox');
    render(
      <I18nProvider language="es">
        <SettingsStoreContext.Provider value={store}>
          <InboxSection />
        </SettingsStoreContext.Provider>
      </I18nProvider>,
    );
    fireEvent.click(screen.getByRole('switch', { name: 'Mostrar rastreadores bloqueados' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Sólo días laborables en el riel' }));
    fireEvent.change(screen.getByTestId('trash-auto-purge'), { target: { value: '30' } });
    expect(store.getState().mailbox!.settings).toMatchObject({ showTracking: false, workWeekOnly: true, trashAutoPurgeDays: 30 });
    expect(screen.getByRole('option', { name: '1 mes' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Abrir Notificaciones' }));
    expect(store.getState().settingsSection).toBe('notifications');
  });
});
