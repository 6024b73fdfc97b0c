// @vitest-environment jsdom
// After a palette choice the top field shows what the desk is filtered by, and clearing it clears the filter.
import { act, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith, message } from '../../model/testkit';
import { CommandPalette } from '../../views/palette/CommandPalette';
import { TopSearch } from './TopSearch';

const inbox = mailboxWith([message('m1', { subject: 'Pasajes a Salta', labels: ['lab-travel'] }), message('m2', { subject: 'Factura de luz' })], {
  accounts: [account('acc-1')],
  labels: [{ id: 'lab-travel', name: 'Viajes', color: '#187f74' }],
});

const both = (
  <>
    <TopSearch />
    <CommandPalette />
  </>
);
const fieldText = () => document.querySelector('.topsearch__text')!.textContent;
const clearButton = () => screen.queryByRole('button', { name: 'Quitar el filtro' });

describe('the top search field', () => {
  it('shows the placeholder and opens the palette while nothing filters the desk', () => {
    const { store } = renderViews(<TopSearch />, inbox);
    expect(fieldText()).toBe('Buscar correo, contacto o etiqueta');
    expect(clearButton()).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Buscar correo/ }));
    expect(store.getState().commandOpen).toBe(true);
  });

  it.each([
    ['a letter', 'fact', 'Factura de luz', 'fact', { query: '', labelFilter: null }],
    ['a label', 'viaj', 'Viajes', 'viaj · Viajes', { query: '', labelFilter: null }],
  ])('keeps the filter of %s chosen in the palette in view, and clears it', async (_what, typed, option, shown, cleared) => {
    const { store } = renderViews(both, inbox, { commandOpen: true, open: () => undefined });
    await act(async () => store.getState().setQuery(typed));
    fireEvent.click(screen.getAllByRole('option').find((o) => o.textContent?.startsWith(option))!);
    expect(store.getState().commandOpen).toBe(false);
    expect(fieldText()).toBe(shown);
    fireEvent.click(clearButton()!);
    expect({ query: store.getState().query, labelFilter: store.getState().labelFilter }).toEqual(cleared);
    expect(fieldText()).toBe('Buscar correo, contacto o etiqueta');
  });
});
