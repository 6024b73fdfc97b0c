// @vitest-environment jsdom
import { act, fireEvent, screen, within } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith, message } from '../../model/testkit';
import { CommandPalette } from './CommandPalette';
import { DeleteDialog } from './DeleteDialog';

const trashed = ['Uno', 'Dos', 'Tres', 'Cuatro', 'Cinco'].map((subject, i) => message(`t${i + 1}`, { subject, folder: 'trash' }));
const mailbox = mailboxWith(trashed, { accounts: [account('acc-1')] });

describe('DeleteDialog', () => {
  it.each([
    ['one message', ['t1'], 'El sobre se prende fuego y no vuelve. Lo que se quema no se recupera.', ['Uno'], null],
    ['five messages', ['t1', 't2', 't3', 't4', 't5'], '5', ['Uno', 'Dos', 'Tres'], 'y más 2'],
    ['five listed, one already burned', ['t1', 'gone', 't3', 't4', 't5'], '4', ['Uno', 'Tres', 'Cuatro'], 'y más 1'],
    ['two listed, one left: the singular text', ['gone', 't2'], 'El sobre se prende fuego', ['Dos'], null],
  ])('%s', (_n, ids, text, subjects, more) => {
    renderViews(<DeleteDialog />, mailbox, { confirmDelete: ids });
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('heading').textContent).toContain('Quemar de la papelera');
    expect(dialog.querySelector('.burn__text')!.textContent).toContain(text);
    const items = [...dialog.querySelectorAll('.burn__list li:not(.burn__more)')].map((li) => li.textContent);
    expect(items).toEqual(subjects);
    expect(dialog.querySelector('.burn__more')?.textContent ?? null).toBe(more);
  });

  it('focuses Quemar, which burns the listed ids; Cancelar and Escape cancel', () => {
    const burn = vi.fn();
    const cancelDelete = vi.fn();
    renderViews(<DeleteDialog />, mailbox, { confirmDelete: ['t1', 't2'], burn, cancelDelete });
    const button = screen.getByRole('button', { name: 'Quemar' });
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(burn).toHaveBeenCalledWith(['t1', 't2']);
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(cancelDelete).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['a subject changed while closed', (ms: typeof trashed) => ms.map((m) => (m.id === 't1' ? { ...m, subject: 'Uno nuevo' } : m)), ['Uno nuevo', 'Dos']],
    ['a page of older mail added while closed', (ms: typeof trashed) => [...ms, message('t9', { subject: 'Nueve', folder: 'trash' })], ['Uno', 'Dos']],
    ['a listed message gone while closed', (ms: typeof trashed) => ms.filter((m) => m.id !== 't1'), ['Dos']],
  ])('opened after %s, lists the messages as they are then', (_n, change, subjects) => {
    const { store } = renderViews(<DeleteDialog />, mailbox, { confirmDelete: null });
    act(() => store.setState({ mailbox: { ...mailbox, messages: change(trashed) } }));
    act(() => store.setState({ confirmDelete: ['t1', 't2'] }));
    const items = [...screen.getByRole('dialog').querySelectorAll('.burn__list li:not(.burn__more)')].map((li) => li.textContent);
    expect(items).toEqual(subjects);
  });

  it('is closed without a question', () => {
    renderViews(<DeleteDialog />, mailbox, { confirmDelete: null });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('CommandPalette', () => {
  const inbox = mailboxWith([message('m1', { subject: 'Pasajes a Salta', labels: ['lab-travel'] }), message('m2', { subject: 'Factura de luz' })], {
    accounts: [account('acc-1')],
    labels: [
      { id: 'lab-travel', name: 'Viajes', color: '#187f74' },
      { id: 'lab-invoices', name: 'Facturas', color: '#a8761f' },
    ],
  });
  const rows = () => screen.getAllByRole('option').map((o) => o.textContent?.trim());

  it('matches commands by their label, not their id', async () => {
    const { store } = renderViews(<CommandPalette />, inbox, { commandOpen: true });
    await act(async () => store.getState().setQuery('escr'));
    expect(rows()).toEqual(['Escritorio']);
    await act(async () => store.getState().setQuery('nav'));
    expect(screen.queryAllByRole('option')).toEqual([]);
    expect(screen.getByText('Sin coincidencias')).toBeTruthy();
  });

  it('finds mail and labels; choosing a label shows the inbox filtered by it and closes', async () => {
    const setFolder = vi.fn();
    const { store } = renderViews(<CommandPalette />, inbox, { commandOpen: true, setFolder });
    await act(async () => store.getState().setQuery('viajes'));
    expect(screen.getByText('Etiquetas')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('option').find((o) => o.textContent?.trim() === 'Viajes')!);
    expect(setFolder).toHaveBeenCalledWith('inbox');
    expect(store.getState().labelFilter).toBe('lab-travel');
    expect(store.getState().commandOpen).toBe(false);
  });

  it('moves the highlight with the arrows and runs it with Enter', async () => {
    const open = vi.fn();
    const { store } = renderViews(<CommandPalette />, inbox, { commandOpen: true, open });
    await act(async () => store.getState().setQuery('fact'));
    const field = screen.getByRole('textbox', { name: 'Buscar correo, contacto o etiqueta' });
    expect(rows()).toEqual(['Factura de luzAnaacc-1', 'Facturas']); // every account shown: the message names its account
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(screen.getAllByRole('option')[0].getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(screen.getAllByRole('option')[1].getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(open).toHaveBeenCalledWith('m2');
  });

  it.each([
    ['the demonstration server', true, ['Regenerar buzón de ejemplo']],
    ['a real mail source', false, []],
  ])('offers to regenerate the sample mailbox only with %s', async (_source, simulated, found) => {
    const { store } = renderViews(<CommandPalette />, inbox, { commandOpen: true, origin: { kind: simulated ? 'fake' : 'imap', label: 'x', simulated } });
    await act(async () => store.getState().setQuery('regenerar'));
    expect(screen.queryAllByRole('option').map((o) => o.textContent?.trim())).toEqual(found);
  });

  it('Ctrl+K toggles it and Escape closes it', () => {
    const { store } = renderViews(<CommandPalette />, inbox);
    fireEvent.keyDown(window, { key: 'K', ctrlKey: true });
    expect(store.getState().commandOpen).toBe(true);
    fireEvent.keyDown(window, { key: 'k', metaKey: true });
    expect(store.getState().commandOpen).toBe(false);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(store.getState().commandOpen).toBe(false);
  });

  it('asks the full-text search only while open, and again with the query on opening', async () => {
    const search = vi.fn(async () => null);
    const { store } = renderViews(<CommandPalette />, inbox, { search, query: 'luz' });
    await act(async () => store.setState({ mailbox: { ...inbox, messages: [...inbox.messages] } }));
    expect(search).not.toHaveBeenCalled();
    await act(async () => store.getState().setCommandOpen(true));
    expect(search).toHaveBeenCalledWith('luz', { accountId: '' });
    expect(rows()).toEqual(['Factura de luzAnaacc-1']);
  });

  it('takes focus to its field, keeps Tab among its own controls and gives focus back on closing', async () => {
    const outside = document.createElement('button');
    document.body.append(outside);
    outside.focus();
    const two = { ...inbox, accounts: [account('acc-1'), account('acc-2')] };
    const { store } = renderViews(<CommandPalette />, two, { accountId: 'acc-1' });
    await act(async () => store.getState().setCommandOpen(true));
    const field = screen.getByRole('textbox', { name: 'Buscar correo, contacto o etiqueta' });
    const scope = screen.getByRole('tab', { selected: true });
    expect(document.activeElement).toBe(field);
    for (const [from, shiftKey, to] of [
      [field, false, scope],
      [scope, false, field],
      [field, true, scope],
      [scope, true, field],
    ] as const) {
      from.focus();
      fireEvent.keyDown(from, { key: 'Tab', shiftKey });
      expect(document.activeElement).toBe(to);
    }
    await act(async () => store.getState().setCommandOpen(false));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it('opens without a style sheet of its own for the page behind it, and its backdrop closes it', async () => {
    const { store } = renderViews(<CommandPalette />, inbox);
    const sheets = () => document.querySelectorAll('style').length;
    const before = sheets();
    await act(async () => store.getState().setCommandOpen(true));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(sheets()).toBe(before);
    fireEvent.click(document.querySelector('.pal__backdrop')!);
    expect(store.getState().commandOpen).toBe(false);
  });
});
