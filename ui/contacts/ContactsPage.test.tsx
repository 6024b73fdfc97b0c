// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nProvider } from '../i18n';
import { mailboxWith } from '../model/testkit';
import type { Contact } from '../model/types';
import { mailStore, onToast, type Toast } from '../store/port';
import { ContactsPage } from './ContactsPage';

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
  render(
    <I18nProvider language="es">
      <ContactsPage />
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

it('counts a single contact in the singular', () => {
  act(() => mailStore.setState({ mailbox: mailboxWith([], { contacts: [book[1]] }) }));
  expect(screen.getByText('1 contacto')).toBeTruthy();
});

it('deletes a Ctrl-click selection with Delete after asking, and the toast undo brings the contacts back', () => {
  const confirm = vi.spyOn(window, 'confirm');
  fireEvent.click(card('ana@x.test'), { ctrlKey: true });
  fireEvent.click(card('zoe@y.test'), { ctrlKey: true });
  fireEvent.click(card('bea@x.test'), { ctrlKey: true });
  fireEvent.click(card('bea@x.test'), { ctrlKey: true });
  expect(screen.getByText('2 elegidos')).toBeTruthy();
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
