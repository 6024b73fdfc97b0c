// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider, translatorFor } from '../i18n';
import { stampsFor } from '../model/boxes';
import { builtinStamps } from '../model/catalog';
import { stampConditionText, stampCriteria, stampDisplayName } from '../model/stampText';
import { account, mailboxWith, message, person } from '../model/testkit';
import type { Box, Mailbox, Stamp } from '../model/types';
import { testEnv } from '../store/testEnv';
import { toastLog } from '../store/port';
import { ViewStoreContext } from '../views/port';
import { BoxesAdmin } from './boxes/BoxesAdmin';
import { BoxWindow } from './boxes/BoxWindow';
import { OrganizationSection } from './OrganizationSection';
import { OrganiseStoreContext } from './port';
import { stampCondition } from './stamps/StampEditor';

const box = (id: string, name: string, accountId = ''): Box => ({
  id,
  name,
  tone: 'kraft',
  labelStyle: 'clasica',
  accountId,
  at: { x: 0, y: 0 },
  seenAt: '2026-01-01T00:00:00.000Z',
});

async function draw(ui: ReactElement, mailbox: Mailbox) {
  polyfillDom();
  const t = testEnv(mailbox);
  await t.mail.getState().init();
  render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={t.mail}>
        <OrganiseStoreContext.Provider value={t.mail}>{ui}</OrganiseStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  return t.mail;
}

beforeEach(() => {
  toastLog.length = 0;
});
afterEach(cleanup);

describe('stamps on a message', () => {
  const stamps = [...builtinStamps];
  it('shows spam once and then propaganda for spam that is also a newsletter', () => {
    const m = message('m', { folder: 'spam', isNewsletter: true, stamps: ['stamp-spam'] });
    expect(stampsFor(m, stamps).map((s) => s.id)).toEqual(['stamp-spam', 'stamp-propaganda']);
  });
  it('hides a disabled stamp even when a rule put it on the message', () => {
    const off = stamps.map((s) => (s.id === 'stamp-spam' ? { ...s, enabled: false } : s));
    const m = message('m', { stamps: ['stamp-spam'] });
    expect(stampsFor(m, off)).toEqual([]);
    expect(stampsFor(m, stamps).map((s) => s.id)).toEqual(['stamp-spam']);
  });
});

describe('stamp texts', () => {
  const t = translatorFor('es');
  it.each([
    [undefined, 'Sin condición: sólo cuando una regla la aplique'],
    [{ field: 'newsletter', op: 'is', value: 'true' }, 'Es un boletín'],
    [{ field: 'has-attachment', op: 'is', value: 'false' }, 'Tiene adjuntos: false'],
    [{ field: 'folder', op: 'is', value: 'spam' }, 'Carpeta es Correo basura'],
    [{ field: 'subject', op: 'contains', value: 'factura' }, 'Asunto contiene factura'],
  ] as const)('%j reads %j', (condition, text) => {
    expect(stampConditionText(condition, t)).toBe(text);
  });
  it('names a nameless or built-in stamp by its motif', () => {
    const own: Stamp = { id: 'stamp-x', name: '', motif: 'motif-casa', builtin: false, enabled: true };
    expect(stampDisplayName(own, t, [{ id: 'motif-casa', name: 'Casa', icon: 'house', tone: 'ink' }])).toBe('Casa');
    expect(stampDisplayName(own, t, [])).toBe('motif-casa');
    expect(stampDisplayName(builtinStamps[0], t)).toBe('Spam');
  });
  it('offers the ready criteria from a message, the subject without one prefix', () => {
    const m = message('m', { subject: 'RE: Re: Pedido', from: person('ana@x.example', 'Ana') });
    expect(stampCriteria(m).map((c) => c.condition.value)).toEqual(['ana@x.example', 'Ana', 'Re: Pedido', 'true']);
  });
  it.each([
    ['', 'contains', '', { ok: true }],
    ['folder', 'contains', '', { ok: false }],
    ['folder', 'contains', 'spam', { ok: true, match: { field: 'folder', op: 'is', value: 'spam' } }],
    ['newsletter', 'contains', '', { ok: true, match: { field: 'newsletter', op: 'is', value: 'true' } }],
    ['subject', 'equals', '   ', { ok: false }],
    ['subject', 'equals', ' x ', { ok: true, match: { field: 'subject', op: 'equals', value: ' x ' } }],
  ] as const)('a %j condition with %j and %j saves %j', (field, op, value, expected) => {
    expect(stampCondition(field, op, value)).toEqual(expected);
  });
});

describe('OrganizationSection', () => {
  it('lists stamps with no delete for built-ins, toggles one and saves a new folder stamp', async () => {
    const mail = await draw(
      <OrganizationSection />,
      mailboxWith([], { stamps: [...builtinStamps, { id: 'stamp-own', name: 'Mío', motif: 'oficial', builtin: false, enabled: true }] }),
    );
    const list = document.querySelector('[data-stamp-list]') as HTMLElement;
    expect(
      within(list)
        .queryAllByRole('button', { name: /^Eliminar/ })
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Eliminar: Mío']);
    fireEvent.click(within(list).getByRole('switch', { name: 'Spam' }));
    expect(mail.getState().mailbox!.stamps[0].enabled).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'Nuevo sello' }));
    const dialog = screen.getByRole('dialog', { name: 'Nuevo sello' });
    fireEvent.change(within(dialog).getByRole('combobox', { name: 'Cuándo' }), { target: { value: 'folder' } });
    const save = within(dialog).getByRole('button', { name: 'Guardar' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(within(dialog).getByRole('combobox', { name: 'Carpeta' }), { target: { value: 'archive' } });
    fireEvent.click(save);
    expect(mail.getState().mailbox!.stamps.at(-1)).toMatchObject({
      name: '',
      motif: 'oficial',
      builtin: false,
      match: { field: 'folder', op: 'is', value: 'archive' },
    });
    expect(toastLog.at(-1)?.title).toBe('Sello creado');
    // Saved without a name, it shows its motif's name.
    expect(within(list).getAllByText('Oficial').length).toBe(1);
  });

  it('previews a new motif in its icon and tone, and draws the stamp made with it in the list', async () => {
    const mail = await draw(<OrganizationSection />, mailboxWith([]));
    fireEvent.click(screen.getByRole('button', { name: 'Nuevo sello' }));
    const dialog = screen.getByRole('dialog', { name: 'Nuevo sello' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Nuevo motivo' }));
    const panel = within(dialog).getByRole('region', { name: 'Nuevo motivo' });
    const preview = () => panel.querySelector('[data-motif-preview] .stamp') as HTMLElement;
    const iconOf = (el: Element) => /lucide-([a-z-]+)/.exec(el.querySelector('svg')!.getAttribute('class')!)?.[1];
    expect([iconOf(preview()), preview().style.color]).toEqual(['ban', 'var(--wax)']);
    fireEvent.click(within(panel).getByRole('button', { name: 'coffee' }));
    fireEvent.click(within(panel).getByRole('button', { name: 'brass' }));
    fireEvent.change(within(panel).getByLabelText('Nombre del motivo'), { target: { value: ' Café ' } });
    expect([iconOf(preview()), preview().style.color, preview().textContent]).toEqual(['coffee', 'var(--brass)', 'CAFÉ']);
    fireEvent.click(within(panel).getByRole('button', { name: 'Crear el motivo' }));
    expect(mail.getState().mailbox!.motifs).toEqual([{ id: 'motif-cafe', name: 'Café', icon: 'coffee', tone: 'brass' }]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    const row = document.querySelector(`[data-stamp="${mail.getState().mailbox!.stamps.at(-1)!.id}"]`) as HTMLElement;
    const mark = row.querySelector('.stamp') as HTMLElement;
    expect([iconOf(mark), mark.style.color, mark.title]).toEqual(['coffee', 'var(--brass)', 'Café']);
  });

  it('deleting a stamp of ones own leaves the built-ins', async () => {
    const mail = await draw(
      <OrganizationSection />,
      mailboxWith([], { stamps: [...builtinStamps, { id: 'stamp-own', name: 'Mío', motif: 'oficial', builtin: false, enabled: true }] }),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Eliminar: Mío' }));
    expect(mail.getState().mailbox!.stamps.map((s) => s.id)).toEqual(builtinStamps.map((s) => s.id));
  });
});

describe('BoxesAdmin', () => {
  const two = () =>
    mailboxWith([message('m1', { folder: 'box', boxId: 'box-1' }), message('m2', { folder: 'box', boxId: 'box-1' })], {
      accounts: [account('acc-1', { name: 'Casa' }), account('acc-2', { name: 'Trabajo' })],
      boxes: [box('box-1', 'Papeles', 'acc-1'), box('box-2', 'Común')],
    });

  it('makes a box owned by the section account, and a blank name is never saved', async () => {
    const mail = await draw(<BoxesAdmin />, two());
    const work = screen.getByRole('region', { name: 'Trabajo' });
    const field = within(work).getByPlaceholderText('Nombre de la caja');
    const create = within(work).getByRole('button', { name: 'Crear una caja acá' }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.change(field, { target: { value: 'Viajes' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(mail.getState().mailbox!.boxes!.at(-1)).toMatchObject({ name: 'Viajes', accountId: 'acc-2', tone: 'kraft' });
    expect(toastLog.at(-1)).toMatchObject({ title: 'Caja creada', description: 'Trabajo' });
    expect((field as HTMLInputElement).value).toBe('');
  });

  it('renames on leaving the field, keeps the name on a blank one, and restores it on Escape', async () => {
    const mail = await draw(<BoxesAdmin />, two());
    const card = document.querySelector('[data-box-card="box-1"]') as HTMLElement;
    const name = within(card).getByLabelText('Nombre de la caja') as HTMLInputElement;
    fireEvent.change(name, { target: { value: '  ' } });
    fireEvent.blur(name);
    expect(name.value).toBe('Papeles');
    fireEvent.change(name, { target: { value: 'Otra cosa' } });
    fireEvent.keyDown(name, { key: 'Escape' });
    expect(name.value).toBe('Papeles');
    expect(mail.getState().mailbox!.boxes![0].name).toBe('Papeles');
    fireEvent.change(name, { target: { value: ' Cuentas ' } });
    fireEvent.blur(name);
    expect(mail.getState().mailbox!.boxes![0].name).toBe('Cuentas');
  });

  it('moves a box to every account and dismantles one keeping its mail', async () => {
    const mail = await draw(<BoxesAdmin />, two());
    const card = document.querySelector('[data-box-card="box-1"]') as HTMLElement;
    expect(within(card).getByText('2 correos guardados')).toBeTruthy();
    fireEvent.change(within(card).getByRole('combobox', { name: 'Mover a otra cuenta' }), { target: { value: '' } });
    expect(mail.getState().mailbox!.boxes![0].accountId).toBe('');
    expect(screen.getByRole('region', { name: 'Compartidas' }).querySelector('[data-box-card="box-1"]')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Deshacer la caja: Papeles' }));
    const after = mail.getState().mailbox!;
    expect(after.boxes!.map((b) => b.id)).toEqual(['box-2']);
    expect(after.messages.map((m) => [m.id, m.folder, m.boxId])).toEqual([
      ['m1', 'inbox', undefined],
      ['m2', 'inbox', undefined],
    ]);
    expect(toastLog.at(-1)).toMatchObject({ title: 'Caja deshecha', description: 'Su correo vuelve a la bandeja: no se borra nada.' });
    expect(screen.getByText('1 caja')).toBeTruthy();
  });

  it('counts one box and one kept letter in the singular', async () => {
    await draw(<BoxesAdmin />, mailboxWith([message('m1', { folder: 'box', boxId: 'box-1' })], { boxes: [box('box-1', 'Papeles')] }));
    expect(screen.getByText('1 caja')).toBeTruthy();
    expect(within(document.querySelector('[data-box-card="box-1"]') as HTMLElement).getByText('1 correo guardado')).toBeTruthy();
  });
});

describe('a box tint of its own', () => {
  // desk setting, the box's tint before, the switch as shown, the box's tint after one click
  it.each<[boolean, boolean | undefined, boolean, boolean | undefined]>([
    [true, undefined, true, false],
    [true, false, false, undefined],
    [false, undefined, false, true],
    [false, true, true, undefined],
  ])('desk tint %s, box tint %s: the switch shows %s and a click leaves %s', async (desk, own, shown, after) => {
    const stored = mailboxWith([], { boxes: [{ ...box('box-1', 'Papeles'), ...(own === undefined ? {} : { tint: own }) }] });
    stored.settings = { ...stored.settings, boxTint: desk };
    const mail = await draw(<BoxesAdmin />, stored);
    const card = document.querySelector('[data-box-card="box-1"]') as HTMLElement;
    const tint = within(card).getByRole('switch', { name: 'Tinte' });
    expect(tint.getAttribute('aria-checked')).toBe(String(shown));
    fireEvent.click(tint);
    expect(mail.getState().mailbox!.boxes![0].tint).toBe(after);
    expect(tint.getAttribute('aria-checked')).toBe(String(!shown));
  });
});

describe('BoxWindow', () => {
  const boxed = () =>
    mailboxWith(
      [message('m1', { folder: 'box', boxId: 'box-1', unread: true }), message('m2', { folder: 'box', boxId: 'box-1', unread: false }), message('m3')],
      {
        boxes: [box('box-1', 'Papeles')],
      },
    );

  it('focuses the way back, counts its mail and closes on Escape', async () => {
    const mail = await draw(<BoxWindow />, boxed());
    act(() => mail.getState().openBox('box-1'));
    const win = document.querySelector('[data-box-window="box-1"]') as HTMLElement;
    expect(document.activeElement).toBe(within(win).getByRole('button', { name: 'Volver a la mesa' }));
    expect(win.querySelector('[data-box-count]')!.textContent).toBe('2 En la caja · 1 sin leer');
    await waitFor(() => expect(win.querySelectorAll('[data-testid="message-row"]').length).toBe(2));
    act(() => {
      fireEvent.keyDown(window, { key: 'Escape' });
    });
    expect(mail.getState().openBoxId).toBeNull();
    // It runs back into its box first, out of reach of the keyboard, then goes.
    expect(win.hasAttribute('data-closing')).toBe(true);
    expect(win.classList.contains('box-window--closing')).toBe(true);
    expect(win.hasAttribute('inert')).toBe(true);
    await waitFor(() => expect(document.querySelector('[data-box-window]')).toBeNull(), { timeout: 2000 });
  });

  it('shows eight empty tiles until it has grown, then the mail; an empty box says so at once', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const mail = await draw(<BoxWindow />, { ...boxed(), boxes: [box('box-1', 'Papeles'), box('box-2', 'Vacía')] });
      act(() => mail.getState().openBox('box-1', { x: 10, y: 20, width: 120, height: 90 }));
      const win = document.querySelector('[data-box-window="box-1"]') as HTMLElement;
      expect(win.classList.contains('box-window--flying')).toBe(true);
      expect(win.querySelectorAll('[data-box-placeholder]').length).toBe(8);
      expect(win.querySelectorAll('[data-testid="message-row"]').length).toBe(0);
      act(() => vi.advanceTimersByTime(519));
      expect(win.querySelectorAll('[data-box-placeholder]').length).toBe(8);
      act(() => vi.advanceTimersByTime(1));
      expect(win.querySelectorAll('[data-box-placeholder]').length).toBe(0);
      expect(win.querySelectorAll('[data-testid="message-row"]').length).toBe(2);
      // Closing keeps the way back to the same box, then leaves after 0.42 s.
      act(() => mail.getState().closeBox());
      expect(win.classList.contains('box-window--flying')).toBe(true);
      act(() => vi.advanceTimersByTime(419));
      expect(document.querySelector('[data-box-window="box-1"]')).toBeTruthy();
      act(() => vi.advanceTimersByTime(1));
      expect(document.querySelector('[data-box-window]')).toBeNull();
      act(() => mail.getState().openBox('box-2'));
      expect(document.querySelectorAll('[data-box-placeholder]').length).toBe(0);
      expect(document.querySelector('[data-box-window="box-2"]')!.textContent).toContain(translatorFor('es')('box.empty'));
    } finally {
      vi.useRealTimers();
    }
  });

  it('with reduced motion shows the mail at once and goes at once', async () => {
    const original = window.matchMedia;
    window.matchMedia = ((query: string) => ({ matches: query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} })) as never;
    try {
      const mail = await draw(<BoxWindow />, boxed());
      act(() => mail.getState().openBox('box-1'));
      expect(document.querySelectorAll('[data-box-placeholder]').length).toBe(0);
      expect(document.querySelectorAll('[data-testid="message-row"]').length).toBe(2);
      act(() => mail.getState().closeBox());
      await waitFor(() => expect(document.querySelector('[data-box-window]')).toBeNull(), { timeout: 200 });
    } finally {
      window.matchMedia = original;
    }
  });

  it('sizes "auto" envelopes by the sender\'s share of the whole mailbox', async () => {
    const ana = person('ana@x.test', 'Ana');
    const bea = person('bea@x.test', 'Bea');
    const urgent = { folder: 'box' as const, boxId: 'box-1', unread: true, priority: 'urgent' as const };
    const mailbox = mailboxWith(
      [message('often', { ...urgent, from: ana }), message('seldom', { ...urgent, from: bea }), message('a2', { from: ana }), message('a3', { from: ana })],
      { boxes: [box('box-1', 'Papeles')] },
    );
    const reduced = window.matchMedia;
    window.matchMedia = ((query: string) => ({ matches: query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} })) as never;
    try {
      const mail = await draw(<BoxWindow />, { ...mailbox, settings: { ...mailbox.settings, envelopeSize: 'auto' } });
      act(() => mail.getState().openBox('box-1'));
      const sizeOf = (id: string) => [...document.querySelector(`[data-message-drag="${id}"]`)!.classList].find((c) => /^tile--(sm|wide|tall|lg)$/.test(c));
      // Both score 5 before the sender weighs in: Ana (every other letter) 5 − 1.2, Bea 5 − 0.4.
      expect(sizeOf('often')).toBe('tile--sm');
      expect(sizeOf('seldom')).toBe('tile--wide');
    } finally {
      window.matchMedia = reduced;
    }
  });

  it('takes the selected mail out of the box back to the inbox', async () => {
    const mail = await draw(<BoxWindow />, boxed());
    act(() => {
      mail.getState().openBox('box-1');
      mail.getState().setSelection(['m1']);
    });
    fireEvent.click(screen.getByRole('button', { name: 'Sacar de la caja' }));
    const m1 = mail.getState().mailbox!.messages.find((m) => m.id === 'm1')!;
    expect([m1.folder, m1.boxId]).toEqual(['inbox', undefined]);
    expect(mail.getState().selection).toEqual([]);
    expect(document.querySelector('[data-box-count]')!.textContent).toBe('1 En la caja');
  });

  it('selects by Ctrl-click and by a band over the envelopes instead of opening them', async () => {
    const reduced = window.matchMedia;
    window.matchMedia = ((query: string) => ({ matches: query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} })) as never;
    try {
      const mail = await draw(<BoxWindow />, boxed());
      act(() => mail.getState().openBox('box-1'));
      const envelope = (id: string) => document.querySelector(`[data-message-drag="${id}"] button.envelope, [data-message-drag="${id}"] button`) as HTMLElement;
      fireEvent.click(envelope('m1'), { ctrlKey: true });
      fireEvent.click(envelope('m2'), { metaKey: true });
      expect(mail.getState().selection).toEqual(['m1', 'm2']);
      fireEvent.click(envelope('m1'), { ctrlKey: true });
      expect([mail.getState().selection, mail.getState().openId]).toEqual([['m2'], null]);
      expect(screen.getByRole('toolbar').textContent).toMatch(/\b1 seleccionado(?!s)/);

      // Tiles side by side; a band from the left of the first into the second takes both.
      const tiles = [...document.querySelectorAll<HTMLElement>('[data-message-drag]')];
      tiles.forEach((tile, i) => {
        tile.getBoundingClientRect = () =>
          ({ x: 100 + i * 200, y: 100, width: 180, height: 150, left: 100 + i * 200, top: 100, right: 280 + i * 200, bottom: 250, toJSON() {} }) as DOMRect;
      });
      const grid = document.querySelector('[data-box-grid]') as HTMLElement;
      // jsdom has no pointer events of its own; the band reads only the mouse fields and the id.
      window.PointerEvent ??= class extends MouseEvent {
        pointerId: number;
        constructor(type: string, init: PointerEventInit = {}) {
          super(type, init);
          this.pointerId = init.pointerId ?? 0;
        }
      } as typeof PointerEvent;
      const press = (type: 'pointerDown' | 'pointerMove' | 'pointerUp', x: number, y: number, shiftKey = false) =>
        fireEvent[type](grid, { button: 0, pointerId: 1, clientX: x, clientY: y, shiftKey });
      press('pointerDown', 40, 60);
      press('pointerMove', 350, 200);
      press('pointerUp', 350, 200);
      expect(mail.getState().selection).toEqual(tiles.map((t) => t.dataset.messageDrag));
      // A press that does not move clears the selection.
      press('pointerDown', 40, 60);
      press('pointerUp', 41, 61);
      expect(mail.getState().selection).toEqual([]);
    } finally {
      window.matchMedia = reduced;
    }
  });

  it('stays open on Escape while the compose panel is open', async () => {
    const mail = await draw(<BoxWindow />, boxed());
    act(() => {
      mail.getState().openBox('box-1');
      mail.setState({ composeOpen: true });
    });
    act(() => {
      fireEvent.keyDown(window, { key: 'Escape' });
    });
    expect(mail.getState().openBoxId).toBe('box-1');
  });
});
