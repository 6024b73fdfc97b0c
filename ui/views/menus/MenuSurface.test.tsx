// @vitest-environment jsdom
import { createEvent, fireEvent, screen, within } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith, message } from '../../model/testkit';
import { toastLog } from '../port';
import { FolderMenu } from './FolderMenu';
import { loadMenuMachinery, MenuSurface } from './MenuSurface';
import { GridMessageMenu, MessageMenu } from './MessageMenu';

const mailbox = mailboxWith([message('m1', { subject: 'Uno' }), message('m2', { subject: 'Dos' }), message('m3', { subject: 'Tres' })], {
  accounts: [account('acc-1')],
});

function drawMessageMenu(over = {}) {
  const m = mailbox.messages[0];
  const view = renderViews(
    <MessageMenu message={m} surface="envelope">
      <button type="button">sobre</button>
    </MessageMenu>,
    mailbox,
    over,
  );
  return { ...view, target: screen.getByRole('button', { name: 'sobre' }) };
}

const entryTexts = () =>
  within(screen.getByRole('menu'))
    .getAllByRole('menuitem')
    .map((e) => e.textContent?.replace('›', '').trim());

// Menus open at once here: their machinery, fetched on a window's first menu, is in before the tests.
beforeAll(() => loadMenuMachinery());

describe('menus from the keyboard', () => {
  it.each([
    ['Shift+F10', { key: 'F10', shiftKey: true }],
    ['the context-menu key', { key: 'ContextMenu' }],
  ])('%s opens the message menu of the focused target', (_n, key) => {
    const { target } = drawMessageMenu();
    expect(target.getAttribute('data-menu-surface')).toBe('envelope');
    target.focus();
    fireEvent.keyDown(target, key);
    expect(entryTexts().slice(0, 2)).toEqual(['Abrir', 'Responder']);
  });

  it('other keys leave it closed', () => {
    const { target } = drawMessageMenu();
    fireEvent.keyDown(target, { key: 'F10' });
    fireEvent.keyDown(target, { key: 'Enter' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('choosing an entry runs its command and closes the menu', () => {
    const { target, store } = drawMessageMenu();
    fireEvent.keyDown(target, { key: 'ContextMenu' });
    fireEvent.click(screen.getByText('Destacar'));
    expect(store.calls).toEqual(['toggleStar']);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('with the message among a selection the menu acts on all of them', () => {
    const { target } = drawMessageMenu({ selection: ['m1', 'm3'] });
    fireEvent.keyDown(target, { key: 'ContextMenu' });
    expect(entryTexts()[0]).toBe('Archivar los 2');
  });

  it('a disabled entry shows its reason and does nothing', () => {
    const markRead = vi.fn();
    renderViews(
      <FolderMenu folder="inbox" tally={() => ({ ids: ['m1'], unread: 0 })}>
        <button type="button">bandeja</button>
      </FolderMenu>,
      mailbox,
      { markRead },
    );
    fireEvent.keyDown(screen.getByRole('button', { name: 'bandeja' }), { key: 'F10', shiftKey: true });
    const entry = screen.getByText('Marcar todo como leído').closest('[data-menu-id]')!;
    expect(entry.getAttribute('aria-disabled')).toBe('true');
    expect(entry.getAttribute('title')).toBe('No hay nada sin leer');
    fireEvent.click(entry);
    expect(markRead).not.toHaveBeenCalled();
  });

  it('entries whose feature this window lacks stand disabled; the rest run', () => {
    const invited = mailboxWith([message('m1', { invite: { title: 'Cena', start: '', end: '', location: '' } })], { accounts: [account('acc-1')] });
    const { store } = renderViews(
      <MessageMenu message={invited.messages[0]}>
        <button type="button">sobre</button>
      </MessageMenu>,
      invited,
      { saveContact: undefined },
    );
    fireEvent.keyDown(screen.getByRole('button', { name: 'sobre' }), { key: 'ContextMenu' });
    const entry = (id: string) => document.querySelector(`[role=menu] [data-menu-id="${id}"]`)!;
    expect(entry('add-calendar').getAttribute('aria-disabled')).toBe('true');
    expect(entry('save-sender').getAttribute('aria-disabled')).toBe('true');
    expect(entry('add-calendar').getAttribute('title')).toBeNull();
    fireEvent.click(entry('save-sender'));
    expect(store.calls).toEqual([]);
    fireEvent.click(entry('archive'));
    expect(store.calls).toEqual(['archive']);
  });

  it('a right click opens only the innermost surface under the pointer', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    renderViews(
      <MenuSurface surface="outer" items={[{ id: 'o', text: 'Afuera', command: { kind: 'none' } }]} onCommand={() => {}} onOpen={outer}>
        <div>
          <MenuSurface surface="inner" items={[{ id: 'i', text: 'Adentro', command: { kind: 'none' } }]} onCommand={() => {}} onOpen={inner}>
            <button type="button">adentro</button>
          </MenuSurface>
        </div>
      </MenuSurface>,
      mailbox,
    );
    fireEvent.contextMenu(screen.getByRole('button', { name: 'adentro' }));
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    expect(entryTexts()).toEqual(['Adentro']);
  });
});

describe('a surface not yet opened', () => {
  it('draws its child alone, and the first menu keeps that same element', () => {
    const { target } = drawMessageMenu();
    // No menu machinery on the child until a menu is asked for.
    expect(target.hasAttribute('data-state')).toBe(false);
    expect(document.querySelectorAll('[hidden]')).toHaveLength(0);
    fireEvent.contextMenu(target, { clientX: 40, clientY: 30 });
    expect(entryTexts().slice(0, 2)).toEqual(['Abrir', 'Responder']);
    expect(screen.getByRole('button', { name: 'sobre', hidden: true })).toBe(target);
  });

  it('opens again after the first menu is closed, by click or key', () => {
    const { target } = drawMessageMenu();
    fireEvent.contextMenu(target);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(target);
    expect(entryTexts()[0]).toBe('Abrir');
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    fireEvent.keyDown(target, { key: 'ContextMenu' });
    expect(entryTexts()[0]).toBe('Abrir');
  });

  it("keeps the child's own handlers; one that takes the click opens no menu", () => {
    const onKeyDown = vi.fn();
    const onContextMenu = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    renderViews(
      <MenuSurface surface="own" items={[{ id: 'o', text: 'Uno', command: { kind: 'none' } }]} onCommand={() => {}}>
        <button type="button" onKeyDown={onKeyDown} onContextMenu={onContextMenu}>
          propio
        </button>
      </MenuSurface>,
      mailbox,
    );
    const target = screen.getByRole('button', { name: 'propio' });
    fireEvent.contextMenu(target);
    fireEvent.keyDown(target, { key: 'Enter' });
    expect(onContextMenu).toHaveBeenCalledTimes(1);
    expect(onKeyDown).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('one menu for a grid of envelopes', () => {
  function drawGrid(over = {}) {
    const view = renderViews(
      <GridMessageMenu surface="envelope">
        <div data-testid="grid">
          {mailbox.messages.map((m) => (
            <div key={m.id} data-message-drag={m.id}>
              <button type="button">{m.subject}</button>
            </div>
          ))}
          <p>hueco</p>
        </div>
      </GridMessageMenu>,
      mailbox,
      over,
    );
    return view;
  }

  it.each([
    ['a right click', (el: HTMLElement) => fireEvent.contextMenu(el)],
    ['Shift+F10', (el: HTMLElement) => fireEvent.keyDown(el, { key: 'F10', shiftKey: true })],
    ['the context-menu key', (el: HTMLElement) => fireEvent.keyDown(el, { key: 'ContextMenu' })],
  ])('%s on an envelope opens the menu for that envelope', (_n, press) => {
    const { store } = drawGrid({ selection: ['m1', 'm3'] });
    press(screen.getByRole('button', { name: 'Dos' }));
    expect(entryTexts().slice(0, 2)).toEqual(['Abrir', 'Responder']);
    fireEvent.click(screen.getByText('Destacar'));
    expect(store.calls).toEqual(['toggleStar']);
    // an envelope of the selection: the menu acts on all of it
    press(screen.getByRole('button', { name: 'Tres' }));
    expect(entryTexts()[0]).toBe('Archivar los 2');
  });

  it('elsewhere in the grid opens no menu, nor the engine one', () => {
    drawGrid();
    const event = createEvent.contextMenu(screen.getByText('hueco'));
    fireEvent(screen.getByText('hueco'), event);
    expect(event.defaultPrevented).toBe(true);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('"Editar el contacto" in the message menu', () => {
  const ana = { id: 'c-ana', name: 'Ana', email: 'ana@example.test', hue: 20 };
  const known = mailboxWith([message('m1', { subject: 'Uno' })], { accounts: [account('acc-1')], contacts: [ana] });

  function editFromMenu(over = {}) {
    const saveContact = vi.fn((input: { name?: string; email: string }) => ({
      contact: { id: ana.id, name: input.name ?? '' },
      created: false,
      renamed: true,
    }));
    const view = renderViews(
      <MessageMenu message={known.messages[0]}>
        <button type="button">sobre</button>
      </MessageMenu>,
      known,
      { saveContact, ...over },
    );
    fireEvent.contextMenu(screen.getByRole('button', { name: 'sobre' }));
    return { ...view, saveContact, entry: document.querySelector('[role=menu] [data-menu-id="edit-sender"]')! };
  }

  it("opens the editor on the sender's contact; a save stores it and says so", () => {
    const before = toastLog.length;
    const { entry, saveContact } = editFromMenu();
    expect(entry.getAttribute('aria-disabled')).toBeNull();
    fireEvent.click(entry);
    const editor = document.querySelector<HTMLElement>('[data-contact-editor]')!;
    expect(within(editor).getByText('Editar contacto')).toBeTruthy();
    const name = editor.querySelector<HTMLInputElement>('[data-contact-name]')!;
    expect(name.value).toBe('Ana');
    fireEvent.change(name, { target: { value: 'Ana Paz' } });
    fireEvent.click(editor.querySelector('[data-contact-save]')!);
    expect(saveContact).toHaveBeenCalledWith(expect.objectContaining({ name: 'Ana Paz', email: 'ana@example.test' }));
    expect(document.querySelector('[data-contact-editor]')).toBeNull();
    expect(toastLog.slice(before).map((t) => [t.title, t.description])).toEqual([['Nombre actualizado', 'Ana Paz']]);
  });

  it('a contact removed while the menu was open: the editor starts a new one from the sender', () => {
    const { entry, store } = editFromMenu();
    store.setState({ mailbox: { ...known, contacts: [] } });
    fireEvent.click(entry);
    const editor = document.querySelector<HTMLElement>('[data-contact-editor]')!;
    expect(within(editor).getByText('Nuevo contacto')).toBeTruthy();
    expect(editor.querySelector<HTMLInputElement>('[data-contact-email]')!.value).toBe('ana@example.test');
  });

  it('stands disabled in a window without contacts', () => {
    const { entry } = editFromMenu({ saveContact: undefined });
    expect(entry.getAttribute('aria-disabled')).toBe('true');
  });
});
