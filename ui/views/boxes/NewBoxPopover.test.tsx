// @vitest-environment jsdom
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith } from '../../model/testkit';
import { toastLog } from '../port';
import { newBoxOwner } from './newBox';
import { NewBoxPopover } from './NewBoxPopover';

const mailbox = mailboxWith([], { accounts: [account('acc-1', { name: 'Trabajo' }), account('acc-2', { name: 'Casa' })] });

function draw(accountId: string) {
  const createBox = vi.fn(() => 'box-9');
  const view = renderViews(
    <section data-desk>
      <NewBoxPopover layerWidth={1200} />
    </section>,
    mailbox,
    { accountId, createBox },
  );
  fireEvent.click(screen.getByRole('button', { name: 'Nueva caja' }));
  return { ...view, createBox, name: screen.getByRole('textbox', { name: 'Nombre de la caja' }) as HTMLInputElement };
}

describe('newBoxOwner', () => {
  it.each([
    [[{ id: 'a' }, { id: 'b' }], 'b', 'b'],
    [[{ id: 'a' }, { id: 'b' }], '', 'a'],
    [[{ id: 'a' }], 'gone', 'a'],
    [[], '', ''],
  ])('%j shown %s gives %s', (accounts, shown, owner) => expect(newBoxOwner(accounts, shown)).toBe(owner));
});

describe('NewBoxPopover', () => {
  it('creates nothing while the name is blank', () => {
    const { createBox, name } = draw('acc-1');
    const create = screen.getByRole('button', { name: 'Poner la caja en la mesa' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(create.disabled).toBe(true);
    expect(createBox).not.toHaveBeenCalled();
  });

  it('Enter in the name puts the box of the shown account on the desk, with the chosen tone and style', () => {
    const before = toastLog.length;
    const { createBox, name } = draw('acc-2');
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('acc-2');
    expect(screen.getByRole('radio', { name: 'Madera' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByRole('radio', { name: 'Ladrillo' }));
    fireEvent.click(screen.getByRole('radio', { name: 'Sello' }));
    fireEvent.change(name, { target: { value: 'Mudanza' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(createBox).toHaveBeenCalledWith('Mudanza', 'ladrillo', { width: 1200, left: 0, right: 0 }, 'sello', 'acc-2');
    expect(toastLog.length).toBe(before);
    expect(screen.queryByRole('textbox', { name: 'Nombre de la caja' })).toBeNull();
  });

  it('a box for another account says whose it is; the random style picks one of the five', () => {
    const { createBox, name } = draw('acc-1');
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '' } });
    fireEvent.change(name, { target: { value: 'Común' } });
    fireEvent.click(screen.getByRole('button', { name: 'Poner la caja en la mesa' }));
    const [, tone, , style, owner] = createBox.mock.calls[0] as unknown as [string, string, unknown, string, string];
    expect([tone, owner]).toEqual(['kraft', '']);
    expect(['clasica', 'maquina', 'manuscrita', 'ficha', 'sello']).toContain(style);
    expect(toastLog.at(-1)).toMatchObject({ title: 'Caja creada', description: 'De todas las cuentas' });
  });

  it('offers every account and all accounts, and starts empty again after creating', () => {
    const { name } = draw('');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Trabajo · acc-1@example.test', 'Casa · acc-2@example.test', 'Todas las cuentas']);
    fireEvent.change(name, { target: { value: 'Viajes' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(toastLog.at(-1)).toMatchObject({ title: 'Caja creada', description: 'De Trabajo' });
    fireEvent.click(screen.getByRole('button', { name: 'Nueva caja' }));
    expect((screen.getByRole('textbox', { name: 'Nombre de la caja' }) as HTMLInputElement).value).toBe('');
  });

  it('is a plain button until first pressed; opened, it takes the focus and Escape gives it back to the button', async () => {
    renderViews(
      <section data-desk>
        <NewBoxPopover layerWidth={1200} />
      </section>,
      mailbox,
      { accountId: 'acc-1' },
    );
    const button = screen.getByRole('button', { name: 'Nueva caja' });
    expect([button.getAttribute('aria-haspopup'), button.getAttribute('aria-expanded')]).toEqual(['dialog', 'false']);
    expect(screen.queryByRole('textbox', { name: 'Nombre de la caja' })).toBeNull();
    fireEvent.click(button);
    const name = await screen.findByRole('textbox', { name: 'Nombre de la caja' });
    await waitFor(() => expect(document.activeElement).toBe(name));
    expect(screen.getByRole('button', { name: 'Nueva caja' }).getAttribute('aria-expanded')).toBe('true');
    fireEvent.keyDown(name, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('textbox', { name: 'Nombre de la caja' })).toBeNull());
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Nueva caja' }));
  });
});
