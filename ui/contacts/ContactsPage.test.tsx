// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider } from '../i18n';
import { mailboxWith } from '../model/testkit';
import type { Contact } from '../model/types';
import { mailStore, onToast, type Toast } from '../store/port';
import { ViewStoreContext } from '../views/port';
import { ContactsPage } from './ContactsPage';
import { loadMenuMachinery } from '../views/menus/MenuSurface';

const contact = (name: string, email: string, over: Partial<Contact> = {}): Contact => ({ id: `c-${email}`, name, email, hue: 10, ...over });
const book = [
  contact('José Núñez', 'jose@x.test', { company: 'Cádiz Textil' }),
  contact('Ana Ruiz', 'ana@x.test'),
  contact('Bea Soto', 'bea@x.test', { categories: ['Club'] }),
  contact('Zoe Alba', 'zoe@y.test'),
];

const shownNames = () => [...document.querySelectorAll('[data-contact] .contact-card__name')].map((n) => n.textContent);
const card = (email: string) => document.querySelector(`[data-contact="c-${email}"]`)!;
const storedEmails = () => mailStore.getState().mailbox!.contacts.map((c) => c.email);

let toasts: Toast[] = [];
let stopListening = () => {};
beforeEach(() => {
  mailStore.setState({ mailbox: mailboxWith([], { contacts: book }), ready: true });
  toasts = [];
  stopListening = onToast((t) => toasts.push(t));
  polyfillDom();
  render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={mailStore}>
        <ContactsPage />
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
});
afterEach(() => {
  stopListening();
  vi.restoreAllMocks();
});

it('shows every contact grouped by last name, and the search narrows them, accents and case aside', () => {
  expect(shownNames()).toEqual(['Zoe Alba', 'José Núñez', 'Ana Ruiz', 'Bea Soto']);
  expect(screen.getByText('4 contactos')).toBeTruthy();
  const search = screen.getByLabelText('Buscar contacto');
  fireEvent.change(search, { target: { value: 'NUÑ' } });
  expect(shownNames()).toEqual(['José Núñez']);
  fireEvent.change(search, { target: { value: 'cadiz' } });
  expect(shownNames()).toEqual(['José Núñez']);
  fireEvent.change(search, { target: { value: '@x.test' } });
  expect(shownNames()).toEqual(['José Núñez', 'Ana Ruiz', 'Bea Soto']);
  fireEvent.change(search, { target: { value: 'nadie' } });
  expect(shownNames()).toEqual([]);
  expect(screen.getByText('Nadie coincide')).toBeTruthy();
});

it('counts a single contact and a single chosen one in the singular', () => {
  act(() => mailStore.setState({ mailbox: mailboxWith([], { contacts: [book[1]] }) }));
  expect(screen.getByText('1 contacto')).toBeTruthy();
  fireEvent.click(card('ana@x.test'), { ctrlKey: true });
  expect(document.querySelector('.contacts-page__selection')!.firstChild!.textContent).toBe('1 elegido');
  expect(screen.getByRole('button', { name: 'Eliminar el elegido' })).toBeTruthy();
});

it('deletes a Ctrl-click selection with Delete after asking, and the toast undo brings the contacts back', () => {
  const confirm = vi.spyOn(window, 'confirm');
  fireEvent.click(card('ana@x.test'), { ctrlKey: true });
  fireEvent.click(card('zoe@y.test'), { ctrlKey: true });
  fireEvent.click(card('bea@x.test'), { ctrlKey: true });
  fireEvent.click(card('bea@x.test'), { ctrlKey: true });
  expect(screen.getByText('2 elegidos')).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Eliminar los elegidos' })).toBeTruthy();
  fireEvent.keyDown(window, { key: 'Delete' });
  const question = screen.getByRole('alertdialog');
  expect(question.textContent).toContain('¿Eliminar los contactos?');
  expect(question.textContent).toContain('Se eliminan 2 contactos. El correo no se toca.');
  expect(storedEmails()).toHaveLength(4);
  fireEvent.click(screen.getByRole('button', { name: 'Eliminar' }));
  expect(confirm).not.toHaveBeenCalled();
  expect(storedEmails()).toEqual(['jose@x.test', 'bea@x.test']);
  expect(shownNames()).toEqual(['José Núñez', 'Bea Soto']);
  const deleted = toasts.at(-1)!;
  expect([deleted.title, deleted.description, deleted.action?.label]).toEqual(['2 contactos eliminados', 'Ana Ruiz, Zoe Alba', 'Deshacer']);
  act(() => deleted.action!.run());
  expect([...storedEmails()].sort()).toEqual(['ana@x.test', 'bea@x.test', 'jose@x.test', 'zoe@y.test']);
  expect(shownNames()).toEqual(['Zoe Alba', 'José Núñez', 'Ana Ruiz', 'Bea Soto']);
});

it('keeps everything when the question is cancelled, and Delete inside the search box types', () => {
  fireEvent.click(card('ana@x.test'), { ctrlKey: true });
  fireEvent.keyDown(window, { key: 'Delete' });
  expect(screen.getByRole('alertdialog').textContent).toContain('Ana Ruiz · ana@x.test');
  fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
  expect(screen.queryByRole('alertdialog')).toBeNull();
  expect(storedEmails()).toHaveLength(4);
  fireEvent.keyDown(screen.getByLabelText('Buscar contacto'), { key: 'Backspace' });
  expect(screen.queryByRole('alertdialog')).toBeNull();
});

// Menus open at once here: their machinery, fetched on a window's first menu, is in before the tests.
beforeAll(() => loadMenuMachinery());

describe('the menu of a contact card', () => {
  const menuOf = (email: string) => {
    fireEvent.contextMenu(card(email));
    return screen.getByRole('menu');
  };
  const choose = (menu: HTMLElement, text: string) => fireEvent.click(within(menu).getByText(text));

  it('lists the contact entries in order', () => {
    const entries = within(menuOf('ana@x.test'))
      .getAllByRole('menuitem')
      .map((e) => e.textContent?.replace('›', '').trim());
    expect(entries).toEqual(['Escribir', 'Ver sus correos', 'Editar el contacto', 'Copiar la dirección', 'Exportar el contacto', 'Eliminar el contacto']);
  });

  it('"Editar el contacto" opens the editor on that contact, and a save renames it', () => {
    choose(menuOf('bea@x.test'), 'Editar el contacto');
    const editor = document.querySelector<HTMLElement>('[data-contact-editor]')!;
    expect(within(editor).getByText('Editar contacto')).toBeTruthy();
    const name = editor.querySelector<HTMLInputElement>('[data-contact-name]')!;
    expect(name.value).toBe('Bea Soto');
    fireEvent.change(name, { target: { value: 'Beatriz Soto' } });
    fireEvent.click(editor.querySelector('[data-contact-save]')!);
    expect(mailStore.getState().mailbox!.contacts.find((c) => c.email === 'bea@x.test')!.name).toBe('Beatriz Soto');
    expect(toasts.at(-1)).toMatchObject({ title: 'Nombre actualizado', description: 'Beatriz Soto' });
  });

  it('"Ver sus correos" shows the mail of that address; "Escribir" starts a letter to it', () => {
    choose(menuOf('zoe@y.test'), 'Ver sus correos');
    expect(mailStore.getState()).toMatchObject({ query: 'zoe@y.test', page: 'mail', view: 'timeline' });
    choose(menuOf('jose@x.test'), 'Escribir');
    expect(mailStore.getState().composeOpen).toBe(true);
  });

  it('"Eliminar el contacto" asks first, as the delete button of the card does', () => {
    choose(menuOf('ana@x.test'), 'Eliminar el contacto');
    const question = screen.getByRole('alertdialog');
    expect(question.textContent).toContain('¿Eliminar el contacto?');
    expect(question.textContent).toContain('Ana Ruiz · ana@x.test');
    expect(storedEmails()).toHaveLength(4);
    fireEvent.click(screen.getByRole('button', { name: 'Eliminar' }));
    expect(storedEmails()).toEqual(['jose@x.test', 'bea@x.test', 'zoe@y.test']);
  });
});
